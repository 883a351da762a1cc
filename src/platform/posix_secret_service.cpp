#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/named_thread.h"

#include "platform/secret_service.h"

namespace quillmar::platform {

namespace {

// libsecret's sync calls wait on D-Bus with the bus's own 25-second limit, or for ever while the
// bus is still being connected to; cancelling their cancellable is the one way to stop them
// sooner, and it has to come from another thread.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds timeout)
        : _cancellable(g_cancellable_new()), _watch(start_joined_thread("quillmar-secrets", [this, timeout] {
              std::unique_lock lock(_mutex);
              if (!_finished_changed.wait_for(lock, timeout, [this] { return _finished; }))
                  g_cancellable_cancel(_cancellable);
          })) {}

    ~Deadline() {
        {
            std::lock_guard lock(_mutex);
            _finished = true;
        }
        _finished_changed.notify_one();
        _watch.join();
        g_object_unref(_cancellable);
    }

    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return _cancellable; }
    bool passed() const { return g_cancellable_is_cancelled(_cancellable); }

  private:
    GCancellable* _cancellable;
    std::mutex _mutex;
    std::condition_variable _finished_changed;
    bool _finished = false;
    std::jthread _watch;
};

struct SchemaDeleter {
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct TableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// One schema and its one attribute, as libsecret wants them for every call.
class Query {
  public:
    explicit Query(const SecretKey& key)
        : _schema(secret_schema_new(key.schema.c_str(), SECRET_SCHEMA_NONE, key.attribute.c_str(),
                                    SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)),
          _attributes(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(_attributes.get(), const_cast<char*>(key.attribute.c_str()),
                            const_cast<char*>(key.value.c_str()));
    }

    const SecretSchema* schema() const { return _schema.get(); }
    GHashTable* attributes() const { return _attributes.get(); }

  private:
    std::unique_ptr<SecretSchema, SchemaDeleter> _schema;
    std::unique_ptr<GHashTable, TableDeleter> _attributes;
};

SecretReply answered(std::optional<std::string> secret = std::nullopt) {
    SecretReply reply;
    reply.ok = true;
    reply.secret = std::move(secret);
    return reply;
}

SecretReply failure(const Deadline& deadline, std::chrono::milliseconds timeout, GError* raw_error,
                    const char* refused) {
    std::unique_ptr<GError, ErrorDeleter> error(raw_error);
    SecretReply reply;
    if (deadline.passed())
        reply.error = "no answer within " + std::to_string(timeout.count()) + " ms";
    else
        reply.error = error ? error->message : refused;
    return reply;
}

}  // namespace

SecretKeeping system_secret_keeping() {
    return SecretKeeping::secret_service;
}

SecretReply secret_store(const SecretKey& key, std::string_view label, std::string_view secret,
                         std::chrono::milliseconds timeout) {
    Query query(key);
    const std::string label_text(label);
    const std::string secret_text(secret);
    Deadline deadline(timeout);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_storev_sync(query.schema(), query.attributes(), SECRET_COLLECTION_DEFAULT,
                                    label_text.c_str(), secret_text.c_str(), deadline.cancellable(), &error);
    if (!stored)
        return failure(deadline, timeout, error, "the keyring refused to store the secret");
    return answered();
}

SecretReply secret_lookup(const SecretKey& key, std::chrono::milliseconds timeout) {
    Query query(key);
    Deadline deadline(timeout);
    GError* error = nullptr;
    gchar* found =
        secret_password_lookupv_sync(query.schema(), query.attributes(), deadline.cancellable(), &error);
    if (error)
        return failure(deadline, timeout, error, "");
    if (!found)
        return answered();
    SecretReply reply = answered(found);
    secret_password_free(found);
    return reply;
}

SecretReply secret_clear(const SecretKey& key, std::chrono::milliseconds timeout) {
    Query query(key);
    Deadline deadline(timeout);
    GError* error = nullptr;
    // False without an error only says that nothing matched.
    secret_password_clearv_sync(query.schema(), query.attributes(), deadline.cancellable(), &error);
    if (error)
        return failure(deadline, timeout, error, "");
    return answered();
}

}  // namespace quillmar::platform
