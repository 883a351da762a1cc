#include "net/verified_download.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "core/json_file.h"
#include "core/paths.h"
#include "core/uuid.h"
#include "net/http_status_error.h"
#include "platform/owned_file.h"
#include "platform/platform.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

// A transfer may take its time, but not forever: a floor of 64 KiB/s on top of ten minutes.
constexpr std::uint64_t SLOWEST_BYTES_PER_SECOND = 64 * 1024;

fs::path sibling(const fs::path& target, const std::string& suffix) {
    return target.parent_path() / (path_utf8(target.filename()) + suffix);
}

fs::path fresh_temporary(const fs::path& target) {
    std::string tag = uuid4();
    tag.erase(std::remove(tag.begin(), tag.end(), '-'), tag.end());
    return sibling(target, "." + tag.substr(0, 12) + ".part");
}

fs::path partial_path(const fs::path& target) {
    return sibling(target, ".resume");
}

fs::path partial_record_path(const fs::path& target) {
    return sibling(target, ".resume.json");
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// What a kept partial file is: the bytes of which answer, checked again before they are used.
struct PartialRecord {
    std::string url;
    std::string digest;       // of the whole file, as asked
    std::uint64_t bytes = 0;  // kept so far
    std::string head_digest;  // of those bytes, same algorithm
    std::string validator;    // ETag or Last-Modified, for If-Range
};

std::optional<PartialRecord> read_partial_record(const fs::path& path) {
    const auto json = read_json_object(path);
    if (!json)
        return std::nullopt;
    PartialRecord record;
    try {
        record.url = json->at("url").get<std::string>();
        record.digest = json->at("digest").get<std::string>();
        record.bytes = json->at("bytes").get<std::uint64_t>();
        record.head_digest = json->at("head_digest").get<std::string>();
        record.validator = json->at("validator").get<std::string>();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return record;
}

// Bytes on their way to the file: gathered into blocks, hashed as they pass.
class FileReceiver {
  public:
    FileReceiver(platform::OwnedFile file, DigestAlgorithm algorithm, const ByteCounter& on_bytes)
        : _file(std::move(file)), _hash(algorithm), _on_bytes(on_bytes) {
        _block.reserve(DOWNLOAD_BLOCK);
    }

    // Bytes already in the file (a resumed download): hashed, not counted as progress.
    bool adopt_head(std::uint64_t bytes) {
        std::ifstream in(_file.path(), std::ios::binary);
        std::vector<char> buffer(DOWNLOAD_BLOCK);
        std::uint64_t read = 0;
        while (in && read < bytes) {
            in.read(buffer.data(),
                    static_cast<std::streamsize>(std::min<std::uint64_t>(buffer.size(), bytes - read)));
            _hash.update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
            read += static_cast<std::uint64_t>(in.gcount());
        }
        _received = read;
        return read == bytes && _file.size() == bytes;
    }

    void start_over() {
        _block.clear();
        _file.truncate();
        _hash.reset();
        _received = 0;
    }

    void append(std::string_view chunk) {
        _hash.update(chunk);
        _received += chunk.size();
        while (!chunk.empty()) {
            const size_t take = std::min(chunk.size(), DOWNLOAD_BLOCK - _block.size());
            _block.append(chunk.substr(0, take));
            chunk.remove_prefix(take);
            if (_block.size() == DOWNLOAD_BLOCK)
                flush();
        }
    }

    void flush() {
        if (_block.empty())
            return;
        _file.write(_block);
        if (_on_bytes)
            _on_bytes(_block.size());
        _block.clear();
    }

    // Written out (and flushed to the disk when asked) and closed: ready to be renamed.
    void seal(Flush durability) {
        flush();
        if (durability == Flush::each_file)
            _file.sync();
        _file.close();
    }

    std::uint64_t received() const { return _received; }
    std::string hex() const { return _hash.hex(); }
    const fs::path& path() const { return _file.path(); }

  private:
    platform::OwnedFile _file;
    DigestStream _hash;
    const ByteCounter& _on_bytes;
    std::string _block;
    std::uint64_t _received = 0;
};

// A partial file left by an earlier broken transfer of the same file, moved under a fresh
// name of this call's own (a rename: two callers can't both take it) and checked byte for
// byte against its record. Nothing when there is none or it doesn't hold.
std::optional<PartialRecord> take_partial(const DownloadSpec& spec, const fs::path& temporary) {
    const fs::path kept = partial_path(spec.target);
    const fs::path record_path = partial_record_path(spec.target);
    std::error_code error;
    if (!fs::exists(kept, error)) {
        remove_quietly(record_path);
        return std::nullopt;
    }
    auto record = read_partial_record(record_path);
    remove_quietly(record_path);
    if (!record || record->url != spec.url || record->digest != spec.digest.hex ||
        record->validator.empty() || fs::is_symlink(fs::symlink_status(kept, error))) {
        remove_quietly(kept);
        return std::nullopt;
    }
    fs::rename(kept, temporary, error);
    if (error)
        return std::nullopt;
    return record;
}

std::optional<std::string> validator_of(const HttpHeaders& headers) {
    if (auto etag = headers.get("ETag"); etag && !etag->empty() && !etag->starts_with("W/"))
        return etag;
    return headers.get("Last-Modified");
}

// "bytes START-END/TOTAL" starting where the partial file ends.
bool continues_at(const HttpHeaders& headers, std::uint64_t offset) {
    const auto range = headers.get("Content-Range");
    const std::string expected = "bytes " + std::to_string(offset) + "-";
    return range && range->starts_with(expected);
}

class Attempt {
  public:
    Attempt(HttpSession& http, const DownloadSpec& spec, const ByteCounter& on_bytes, std::stop_token stop)
        : _http(http), _spec(spec), _on_bytes(on_bytes), _stop(std::move(stop)) {}

    void run() {
        const fs::path temporary = fresh_temporary(_spec.target);
        std::optional<PartialRecord> partial;
        if (resumable())
            partial = take_partial(_spec, temporary);
        _receiver.emplace(partial ? platform::OwnedFile::open_append(temporary)
                                  : platform::OwnedFile::create_new(temporary),
                          _spec.digest.algorithm, _on_bytes);
        try {
            if (partial &&
                !(_receiver->adopt_head(partial->bytes) && _receiver->hex() == partial->head_digest)) {
                _receiver->start_over();
                partial.reset();
            }
            transfer(partial);
            finish();
        } catch (...) {
            keep_or_remove(std::current_exception());
            throw;
        }
    }

  private:
    bool resumable() const { return _spec.size.value_or(0) >= RESUME_MIN_BYTES; }
    std::uint64_t limit() const { return _spec.size.value_or(_spec.ceiling); }

    HttpRequest request(const std::optional<PartialRecord>& partial) const {
        HttpRequest request = HttpRequest::get(_spec.url);
        for (const auto& [name, value] : _spec.headers.fields())
            request.header(name, value);
        request.stop = _stop;
        request.max_body = std::numeric_limits<std::uint64_t>::max();  // the receiver draws the line itself
        request.timeouts.total =
            _spec.deadline.count() > 0
                ? _spec.deadline
                : std::chrono::minutes(10) + std::chrono::seconds(limit() / SLOWEST_BYTES_PER_SECOND);
        if (partial) {
            request.header("Range", "bytes=" + std::to_string(partial->bytes) + "-");
            request.header("If-Range", partial->validator);
        }
        return request;
    }

    void transfer(std::optional<PartialRecord> partial) {
        const std::uint64_t offset = partial ? partial->bytes : 0;
        auto on_head = [&](int status, const HttpHeaders& headers) {
            // A server that ignores Range, or whose file changed, sends it whole: start over.
            if (partial && !(status == 206 && continues_at(headers, offset)))
                _receiver->start_over();
            _validator = validator_of(headers).value_or("");
            _ranges = headers.get("Accept-Ranges").value_or("") == "bytes" || status == 206;
        };
        auto sink = [&](std::string_view chunk) {
            if (_receiver->received() + chunk.size() > limit()) {
                _too_long = true;
                return false;
            }
            _receiver->append(chunk);
            return true;
        };
        HttpResponse response;
        try {
            response = _http.stream(request(partial), sink, on_head);
        } catch (const RequestError&) {
            if (_too_long)
                throw UserError(_spec.corrupt_message, ErrorKind::integrity);
            throw;
        }
        // The partial file no longer matches what the server has (416): once more from nothing.
        if (partial && response.status == 416) {
            _receiver->start_over();
            transfer(std::nullopt);
            return;
        }
        require_success(response, _spec.url);
    }

    void finish() {
        if ((_spec.size && _receiver->received() != *_spec.size) || _receiver->hex() != _spec.digest.hex)
            throw UserError(_spec.corrupt_message, ErrorKind::integrity);
        _receiver->seal(_spec.flush);
        if (auto error = platform::replace_file(_receiver->path(), _spec.target))
            throw UserError("Не удалось сохранить файл " + path_utf8(_spec.target) + ": " + *error,
                            ErrorKind::disk);
        if (_spec.flush == Flush::each_file)
            platform::sync_folder(_spec.target.parent_path());
        _receiver.reset();
    }

    // Bytes of a large file cut off by the network are worth keeping; anything else goes.
    void keep_or_remove(const std::exception_ptr& failure) {
        if (!_receiver)
            return;
        const fs::path temporary = _receiver->path();
        bool keep = false;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpStatusError&) {
        } catch (const RequestError&) {
            keep = resumable() && _ranges && !_validator.empty() && _receiver->received() > 0 && !_too_long;
        } catch (...) {
        }
        try {
            if (keep) {
                PartialRecord record{_spec.url, _spec.digest.hex, _receiver->received(), _receiver->hex(),
                                     _validator};
                _receiver->seal(Flush::each_file);  // its record vouches for these bytes
                const fs::path kept = partial_path(_spec.target);
                if (!platform::replace_file(temporary, kept)) {
                    write_json_file(partial_record_path(_spec.target),
                                    Json{{"url", record.url},
                                         {"digest", record.digest},
                                         {"bytes", record.bytes},
                                         {"head_digest", record.head_digest},
                                         {"validator", record.validator}});
                    _receiver.reset();
                    return;
                }
            }
        } catch (...) {
        }
        _receiver.reset();  // closed first: Windows can't delete an open file
        remove_quietly(temporary);
    }

    HttpSession& _http;
    const DownloadSpec& _spec;
    const ByteCounter& _on_bytes;
    std::stop_token _stop;
    std::optional<FileReceiver> _receiver;
    std::string _validator;
    bool _ranges = false;
    bool _too_long = false;
};

}  // namespace

void download_verified(HttpSession& http, const DownloadSpec& spec, const ByteCounter& on_bytes,
                       std::stop_token stop) {
    if (!spec.digest.well_formed())
        throw UserError(spec.corrupt_message, ErrorKind::integrity);
    fs::create_directories(spec.target.parent_path());
    Attempt(http, spec, on_bytes, std::move(stop)).run();
}

}  // namespace quillmar
