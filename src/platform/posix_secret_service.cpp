#include <dlfcn.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/named_thread.h"

#include "platform/secret_service.h"

namespace quillmar::platform {

namespace {

// libsecret and the GLib it stands on are loaded when a secret is first asked for, not with the
// program: a start at the login gate never needs them, and they bring seven libraries along.
// The header gives the types; every call goes through these pointers.
struct SecretLibrary {
    decltype(&::g_cancellable_new) cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) cancellable_cancel = nullptr;
    decltype(&::g_cancellable_is_cancelled) cancellable_is_cancelled = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;
    decltype(&::g_hash_table_new) hash_table_new = nullptr;
    decltype(&::g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&::g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&::g_str_hash) str_hash = nullptr;
    decltype(&::g_str_equal) str_equal = nullptr;
    decltype(&::g_error_free) error_free = nullptr;
    decltype(&::secret_schema_new) schema_new = nullptr;
    decltype(&::secret_schema_unref) schema_unref = nullptr;
    decltype(&::secret_password_storev_sync) storev_sync = nullptr;
    decltype(&::secret_password_lookupv_sync) lookupv_sync = nullptr;
    decltype(&::secret_password_free) password_free = nullptr;
    decltype(&::secret_password_clearv_sync) clearv_sync = nullptr;
    std::string missing;  // why it couldn't be loaded; empty once it is

    static const SecretLibrary& get() {
        static const SecretLibrary library = load();
        return library;
    }

  private:
    template <typename Function>
    static void bind(void* handle, Function& slot, const char* name, std::string& missing) {
        slot = reinterpret_cast<Function>(dlsym(handle, name));
        if (!slot && missing.empty())
            missing = std::string("libsecret lacks ") + name;
    }

    static SecretLibrary load() {
        SecretLibrary library;
        // Kept for the rest of the process: GLib can't be unloaded.
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.missing = std::string("libsecret can't be loaded: ") + (why ? why : "not found");
            return library;
        }
        std::string& missing = library.missing;
        bind(handle, library.cancellable_new, "g_cancellable_new", missing);
        bind(handle, library.cancellable_cancel, "g_cancellable_cancel", missing);
        bind(handle, library.cancellable_is_cancelled, "g_cancellable_is_cancelled", missing);
        bind(handle, library.object_unref, "g_object_unref", missing);
        bind(handle, library.hash_table_new, "g_hash_table_new", missing);
        bind(handle, library.hash_table_insert, "g_hash_table_insert", missing);
        bind(handle, library.hash_table_unref, "g_hash_table_unref", missing);
        bind(handle, library.str_hash, "g_str_hash", missing);
        bind(handle, library.str_equal, "g_str_equal", missing);
        bind(handle, library.error_free, "g_error_free", missing);
        bind(handle, library.schema_new, "secret_schema_new", missing);
        bind(handle, library.schema_unref, "secret_schema_unref", missing);
        bind(handle, library.storev_sync, "secret_password_storev_sync", missing);
        bind(handle, library.lookupv_sync, "secret_password_lookupv_sync", missing);
        bind(handle, library.password_free, "secret_password_free", missing);
        bind(handle, library.clearv_sync, "secret_password_clearv_sync", missing);
        return library;
    }
};

const SecretLibrary& lib() {
    return SecretLibrary::get();
}

// libsecret's sync calls wait on D-Bus with the bus's own 25-second limit, or for ever while the
// bus is still being connected to; cancelling their cancellable is the one way to stop them
// sooner, and it has to come from another thread.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds timeout)
        : _cancellable(lib().cancellable_new()),
          _watch(start_joined_thread("quillmar-secrets", [this, timeout] {
              std::unique_lock lock(_mutex);
              if (!_finished_changed.wait_for(lock, timeout, [this] { return _finished; }))
                  lib().cancellable_cancel(_cancellable);
          })) {}

    ~Deadline() {
        {
            std::lock_guard lock(_mutex);
            _finished = true;
        }
        _finished_changed.notify_one();
        _watch.join();
        lib().object_unref(_cancellable);
    }

    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return _cancellable; }
    bool passed() const { return lib().cancellable_is_cancelled(_cancellable); }

  private:
    GCancellable* _cancellable;
    std::mutex _mutex;
    std::condition_variable _finished_changed;
    bool _finished = false;
    std::jthread _watch;
};

struct SchemaDeleter {
    void operator()(SecretSchema* schema) const { lib().schema_unref(schema); }
};
struct TableDeleter {
    void operator()(GHashTable* table) const { lib().hash_table_unref(table); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { lib().error_free(error); }
};

// One schema and its one attribute, as libsecret wants them for every call.
class Query {
  public:
    explicit Query(const SecretKey& key)
        : _schema(lib().schema_new(key.schema.c_str(), SECRET_SCHEMA_NONE, key.attribute.c_str(),
                                   SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)),
          _attributes(lib().hash_table_new(lib().str_hash, lib().str_equal)) {
        lib().hash_table_insert(_attributes.get(), const_cast<char*>(key.attribute.c_str()),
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

SecretReply unavailable() {
    SecretReply reply;
    reply.error = lib().missing;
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
    if (!lib().missing.empty())
        return unavailable();
    Query query(key);
    const std::string label_text(label);
    const std::string secret_text(secret);
    Deadline deadline(timeout);
    GError* error = nullptr;
    const gboolean stored =
        lib().storev_sync(query.schema(), query.attributes(), SECRET_COLLECTION_DEFAULT, label_text.c_str(),
                          secret_text.c_str(), deadline.cancellable(), &error);
    if (!stored)
        return failure(deadline, timeout, error, "the keyring refused to store the secret");
    return answered();
}

SecretReply secret_lookup(const SecretKey& key, std::chrono::milliseconds timeout) {
    if (!lib().missing.empty())
        return unavailable();
    Query query(key);
    Deadline deadline(timeout);
    GError* error = nullptr;
    gchar* found = lib().lookupv_sync(query.schema(), query.attributes(), deadline.cancellable(), &error);
    if (error)
        return failure(deadline, timeout, error, "");
    if (!found)
        return answered();
    SecretReply reply = answered(found);
    lib().password_free(found);
    return reply;
}

SecretReply secret_clear(const SecretKey& key, std::chrono::milliseconds timeout) {
    if (!lib().missing.empty())
        return unavailable();
    Query query(key);
    Deadline deadline(timeout);
    GError* error = nullptr;
    // False without an error only says that nothing matched.
    lib().clearv_sync(query.schema(), query.attributes(), deadline.cancellable(), &error);
    if (error)
        return failure(deadline, timeout, error, "");
    return answered();
}

}  // namespace quillmar::platform
