#include "net/verified_download.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "core/disk_space.h"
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
    std::string digest;                  // of the whole file, as asked
    std::uint64_t bytes = 0;             // kept so far
    std::string head_digest;             // of those bytes, same algorithm
    std::string validator;               // ETag or Last-Modified, for If-Range
    std::optional<std::uint64_t> total;  // the whole file's size, as listed or as the server told it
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
    // The record is a file anyone may edit, and its validator goes into a request.
    if (!is_safe_header_value(record.validator))
        return std::nullopt;
    if (const auto total = json->find("total"); total != json->end()) {
        if (!total->is_number_unsigned())
            return std::nullopt;
        record.total = total->get<std::uint64_t>();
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

    // The first `bytes` of the file (a resumed download), anything past them cut off: hashed,
    // not counted as progress. False when the file holds fewer.
    bool adopt_head(std::uint64_t bytes) {
        if (_file.size() < bytes)
            return false;
        _file.truncate(bytes);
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

    // Everything received so far is on the disk: a record may now vouch for it.
    void sync() {
        flush();
        _file.sync();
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

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `name` is `prefix`, then only `digit`s (`count` of them, or any number when zero),
// then `suffix`.
bool named_like(std::string_view name, std::string_view prefix, std::size_t count, bool (*digit)(char),
                std::string_view suffix) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() <= prefix.size() + suffix.size())
        return false;
    const auto middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return (count == 0 || middle.size() == count) && std::all_of(middle.begin(), middle.end(), digit);
}

// Unique temporaries of earlier calls for this target that a kill or a crash left behind (the
// file's "<name>.<12 hex>.part", the record's "<name>.resume.json.tmp-<n>"): never resumable,
// so they go.
void remove_stale_temporaries(const fs::path& target) {
    const std::string name = path_utf8(target.filename());
    std::error_code error;
    fs::directory_iterator entry(target.parent_path(), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string found = path_utf8(entry->path().filename());
        if (named_like(found, name + ".", 12, is_hex_digit, ".part") ||
            named_like(found, name + ".resume.json.tmp-", 0, is_decimal_digit, ""))
            remove_quietly(entry->path());
    }
}

// The record of a partial file left by an earlier transfer of the same file (broken, abandoned or
// killed), when it may be worth checking: the bytes themselves are checked against it before use.
// Anything else left under the partial names goes.
std::optional<PartialRecord> partial_on_disk(const DownloadSpec& spec) {
    const fs::path kept = partial_path(spec.target);
    const fs::path record_path = partial_record_path(spec.target);
    std::error_code error;
    const auto status = fs::symlink_status(kept, error);
    auto record = read_partial_record(record_path);
    const auto total = spec.size ? spec.size : record ? record->total : std::nullopt;
    if (fs::is_regular_file(status) && record && record->url == spec.url &&
        record->digest == spec.digest.hex && !record->validator.empty() && record->bytes > 0 &&
        record->bytes < total.value_or(0) && (!record->total || record->total == total))
        return record;
    remove_quietly(record_path);
    if (fs::exists(status))
        remove_quietly(kept);
    return std::nullopt;
}

std::optional<std::string> validator_of(const HttpHeaders& headers) {
    std::optional<std::string> found = headers.get("ETag");
    if (!found || found->empty() || found->starts_with("W/"))
        found = headers.get("Last-Modified");
    if (found && !is_safe_header_value(*found))
        return std::nullopt;
    return found;
}

// The whole file's size as a reply tells it: Content-Length of a 200, the total of a 206's
// Content-Range ("bytes START-END/TOTAL").
std::optional<std::uint64_t> whole_size(int status, const HttpHeaders& headers) {
    std::optional<std::string> text;
    if (status == 200) {
        text = headers.get("Content-Length");
    } else if (status == 206) {
        if (const auto range = headers.get("Content-Range"))
            if (const auto slash = range->rfind('/'); slash != std::string::npos)
                text = range->substr(slash + 1);
    }
    if (!text || text->empty() || text->size() > 19 ||
        !std::all_of(text->begin(), text->end(), is_decimal_digit))
        return std::nullopt;
    return std::stoull(*text);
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
        remove_stale_temporaries(_spec.target);
        std::optional<PartialRecord> partial;
        if (resumable()) {
            // Written under the partial name from the first byte, so that a kill leaves bytes
            // the next call can check against the last record and continue from.
            partial = partial_on_disk(_spec);
            const fs::path kept = partial_path(_spec.target);
            _receiver.emplace(
                partial ? platform::OwnedFile::open_append(kept) : platform::OwnedFile::create_new(kept),
                _spec.digest.algorithm, _on_bytes);
        } else {
            remove_quietly(partial_record_path(_spec.target));
            remove_quietly(partial_path(_spec.target));
            _receiver.emplace(platform::OwnedFile::create_new(fresh_temporary(_spec.target)),
                              _spec.digest.algorithm, _on_bytes);
        }
        try {
            if (partial &&
                !(_receiver->adopt_head(partial->bytes) && _receiver->hex() == partial->head_digest)) {
                start_over();
                partial.reset();
            }
            if (partial)
                _checkpointed = partial->bytes;
            transfer(partial);
            finish();
        } catch (...) {
            keep_or_remove(std::current_exception());
            throw;
        }
    }

  private:
    // Where the bytes go: a file listed large, or one whose size only the reply will tell, is
    // written under the partial name; whether it is worth a record is known once the reply comes.
    bool resumable() const { return !_spec.size || *_spec.size >= RESUME_MIN_BYTES; }
    bool worth_resuming() const {
        const auto total = _spec.size ? _spec.size : _total;
        return total && *total >= RESUME_MIN_BYTES;
    }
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

    // The record goes first: it must never vouch for bytes that are no longer there.
    void start_over() {
        remove_quietly(partial_record_path(_spec.target));
        _checkpointed = 0;
        _receiver->start_over();
    }

    bool can_resume() const {
        return resumable() && worth_resuming() && _ranges && !_validator.empty() &&
               _receiver->received() > 0 && !_too_long;
    }

    // The bytes first, then the record that vouches for them (itself written atomically).
    void checkpoint() {
        _receiver->sync();
        write_json_file(partial_record_path(_spec.target),
                        Json{{"url", _spec.url},
                             {"digest", _spec.digest.hex},
                             {"bytes", _receiver->received()},
                             {"head_digest", _receiver->hex()},
                             {"validator", _validator},
                             {"total", _spec.size.value_or(_total.value_or(0))}});
        _checkpointed = _receiver->received();
    }

    void transfer(std::optional<PartialRecord> partial) {
        const std::uint64_t offset = partial ? partial->bytes : 0;
        auto on_head = [&](int status, const HttpHeaders& headers) {
            // A server that ignores Range, or whose file changed, sends it whole: start over.
            if (partial && !(status == 206 && continues_at(headers, offset)))
                start_over();
            _validator = validator_of(headers).value_or("");
            _total = whole_size(status, headers);
            if (!_total && partial && status == 206)
                _total = partial->total;
            _ranges = headers.get("Accept-Ranges").value_or("") == "bytes" || status == 206;
        };
        auto sink = [&](std::string_view chunk) {
            if (_receiver->received() + chunk.size() > limit()) {
                _too_long = true;
                return false;
            }
            _receiver->append(chunk);
            if (can_resume() && _receiver->received() - _checkpointed >= RESUME_CHECKPOINT_BYTES)
                checkpoint();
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
            start_over();
            transfer(std::nullopt);
            return;
        }
        require_success(response, _spec.url);
    }

    void finish() {
        if ((_spec.size && _receiver->received() != *_spec.size) || _receiver->hex() != _spec.digest.hex)
            throw UserError(_spec.corrupt_message, ErrorKind::integrity);
        _receiver->seal(_spec.flush);
        remove_quietly(partial_record_path(_spec.target));
        if (const Done replaced = platform::replace_file(_receiver->path(), _spec.target); !replaced)
            throw UserError("Не удалось сохранить файл " + path_utf8(_spec.target) + ": " + replaced.error(),
                            ErrorKind::disk);
        if (_spec.flush == Flush::each_file)
            platform::sync_folder(_spec.target.parent_path());
        _receiver.reset();
    }

    // Bytes of a large file cut off by the network or abandoned are worth keeping; anything else
    // goes.
    void keep_or_remove(const std::exception_ptr& failure) {
        if (!_receiver)
            return;
        const fs::path written = _receiver->path();
        bool keep = false;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpStatusError&) {
        } catch (const RequestError&) {
            keep = can_resume();
        } catch (...) {
        }
        try {
            if (keep) {
                checkpoint();
                _receiver->seal(Flush::by_caller);  // checkpoint() flushed it already
                _receiver.reset();
                return;
            }
        } catch (...) {
        }
        _receiver.reset();  // closed first: Windows can't delete an open file
        if (resumable())
            remove_quietly(partial_record_path(_spec.target));
        remove_quietly(written);
    }

    HttpSession& _http;
    const DownloadSpec& _spec;
    const ByteCounter& _on_bytes;
    std::stop_token _stop;
    std::optional<FileReceiver> _receiver;
    std::string _validator;
    std::optional<std::uint64_t> _total;  // the whole file's size as the reply tells it
    std::uint64_t _checkpointed = 0;      // bytes the record on disk vouches for
    bool _ranges = false;
    bool _too_long = false;
};

}  // namespace

void download_verified(HttpSession& http, const DownloadSpec& spec, const ByteCounter& on_bytes,
                       std::stop_token stop) {
    if (!spec.digest.well_formed())
        throw UserError(spec.corrupt_message, ErrorKind::integrity);
    try {
        fs::create_directories(spec.target.parent_path());
        Attempt(http, spec, on_bytes, std::move(stop)).run();
    } catch (const fs::filesystem_error& error) {
        // The player's words for it, not the library's with a temporary's path.
        if (is_disk_full(error.code()))
            throw_disk_full();
        throw;
    }
}

}  // namespace quillmar
