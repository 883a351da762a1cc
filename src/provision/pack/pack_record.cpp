#include "provision/pack/pack_record.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "core/json_file.h"
#include "core/json_input.h"
#include "core/utf8.h"

namespace quillmar {

namespace {

// A JSON value put together from parse events, the way the library's own parser does it.
class ValueBuilder {
  public:
    void scalar(Json value) { put(std::move(value)); }
    void key(std::string key) { _key = std::move(key); }
    void open(Json container) { _open.push_back(put(std::move(container))); }
    void close() { _open.pop_back(); }
    Json take() { return std::move(_root); }

  private:
    Json* put(Json value) {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Json& parent = *_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[_key];  // a repeated key keeps its place and takes the later value
        slot = std::move(value);
        return &slot;
    }

    Json _root;
    std::vector<Json*> _open;
    std::string _key;
};

// Reads a record in one pass of parse events, building every member but "files", whose map of
// a large pack would otherwise cost a search through every earlier key for each one (and hold
// each fingerprint twice). Follows what the whole object would say: a repeated key takes its
// later value in its first place.
class RecordReader {
  public:
    using Int = Json::number_integer_t;
    using Unsigned = Json::number_unsigned_t;
    using Float = Json::number_float_t;

    bool is_object = false;
    Json members = Json::object();  // "files" holds its place with null

    bool null() { return scalar(Json()); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Int value) { return scalar(value); }
    bool number_unsigned(Unsigned value) { return scalar(value); }
    bool number_float(Float value, const std::string&) { return scalar(value); }
    bool string(std::string& value) { return scalar(std::move(value)); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool key(std::string& name) {
        if (_depth == 1) {
            _member = name == "files" ? Member::files : Member::value;
            if (_member == Member::files) {
                members[name] = nullptr;
                _files = {};
                _dropped.clear();
                _files_object = false;
            }
            _member_key = std::move(name);
        } else if (is_value_member() && _depth >= 2) {
            _value.key(std::move(name));
        } else if (_member == Member::files && _files_object && _depth == 2) {
            _path = std::move(name);
        } else if (_member == Member::files && _in_entry && _depth == 3) {
            _field = name == "sha256"     ? Field::sha256
                     : name == "size"     ? Field::size
                     : name == "mtime_ns" ? Field::mtime
                                          : Field::other;
        }
        return true;
    }

    // The usable fingerprints, once the last event is in.
    FingerprintMap take_files() {
        if (_dropped.empty())
            return std::move(_files);
        FingerprintMap usable;
        for (auto& [path, fingerprint] : _files.items())
            if (!_dropped.contains(path))
                usable.set(path, fingerprint);
        return usable;
    }

  private:
    enum class Member { other, value, files };

    // A path keeps the place of its first appearance, usable or not, as in the whole object.
    void keep(const std::string& path, PackFileFingerprint fingerprint) {
        _files.set(path, std::move(fingerprint));
        if (!_dropped.empty())
            _dropped.erase(path);
    }
    void drop(const std::string& path) {
        _files.set(path, {});
        _dropped.insert(path);
    }

    enum class Field { other, sha256, size, mtime };

    bool is_value_member() const { return _member == Member::value; }

    void finish_value() {
        members[_member_key] = _value.take();
        _member = Member::other;
    }

    bool scalar(Json value) {
        if (_depth == 1) {
            if (is_value_member()) {
                _value.scalar(std::move(value));
                finish_value();
            }
            _member = Member::other;
        } else if (is_value_member()) {
            _value.scalar(std::move(value));
        } else if (_member == Member::files && _files_object && _depth == 2) {
            drop(_path);  // an entry that is no object has no fingerprint
        } else if (_member == Member::files && _in_entry && _depth == 3) {
            set_field(value);
        }
        return true;
    }

    void set_field(const Json& value) {
        const bool whole = value.is_number_integer();
        switch (_field) {
            case Field::sha256:
                _sha256 = value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
                break;
            case Field::size:
                _size = whole ? std::optional(value.get<std::int64_t>()) : std::nullopt;
                break;
            case Field::mtime:
                _mtime = whole ? std::optional(value.get<std::int64_t>()) : std::nullopt;
                break;
            case Field::other:
                break;
        }
    }

    bool open(bool object) {
        ++_depth;
        if (_depth == 1) {
            is_object = object;
            return object;
        }
        if (is_value_member()) {
            _value.open(object ? Json::object() : Json::array());
        } else if (_member == Member::files && _depth == 2) {
            _files_object = object;
        } else if (_member == Member::files && _files_object && _depth == 3) {
            _in_entry = object;
            _sha256.reset();
            _size.reset();
            _mtime.reset();
            if (!object)
                drop(_path);
        } else if (_member == Member::files && _in_entry && _depth == 4) {
            set_field(Json::object());  // a container is no usable field value
        }
        return true;
    }

    bool close() {
        if (is_value_member()) {
            _value.close();
            if (_depth == 2)
                finish_value();
        } else if (_member == Member::files && _in_entry && _depth == 3) {
            _in_entry = false;
            if (_sha256 && _size && _mtime)
                keep(_path, {std::move(*_sha256), *_size, *_mtime});
            else
                drop(_path);
        } else if (_member == Member::files && _depth == 2) {
            _files_object = false;
            _member = Member::other;
        } else if (_depth == 2) {
            _member = Member::other;
        }
        --_depth;
        return true;
    }

    FingerprintMap _files;
    std::unordered_set<std::string> _dropped;  // paths in `files` whose latest value is unusable
    int _depth = 0;                            // containers open
    Member _member = Member::other;
    std::string _member_key;
    ValueBuilder _value;
    bool _files_object = false;
    bool _in_entry = false;
    std::string _path;
    Field _field = Field::other;
    std::optional<std::string> _sha256;
    std::optional<std::int64_t> _size;
    std::optional<std::int64_t> _mtime;
};

}  // namespace

void FingerprintMap::set(const std::string& path, PackFileFingerprint fingerprint) {
    auto [known, added] = _index.emplace(path, _items.size());
    if (added)
        _items.emplace_back(path, std::move(fingerprint));
    else
        _items[known->second].second = std::move(fingerprint);
}

const PackFileFingerprint* FingerprintMap::find(const std::string& path) const {
    auto known = _index.find(path);
    return known == _index.end() ? nullptr : &_items[known->second].second;
}

Json FingerprintMap::to_json() const {
    // The paths are unique already: the object is made whole from them, without a look-up per key.
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(_items.size());
    for (const auto& [path, fingerprint] : _items)
        members.emplace_back(path, fingerprint.to_json());
    return Json::object_t(std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
}

PackRecord PackRecord::load(const std::filesystem::path& game_dir) {
    PackRecord record;
    auto bytes = read_file_bytes(game_dir / PACK_RECORD_NAME);
    if (!bytes || !is_valid_utf8(*bytes) || !json_depth_within(*bytes))
        return record;
    RecordReader reader;
    if (!Json::sax_parse(*bytes, &reader) || !reader.is_object)
        return record;
    record._members = std::move(reader.members);
    record._files = reader.take_files();
    record._loaded = std::move(*bytes);
    return record;
}

const Json& PackRecord::member(std::string_view key) const {
    static const Json absent;
    const auto found = _members.find(key);
    return found == _members.end() ? absent : *found;
}

Json PackRecord::json() const {
    Json whole = _members;
    if (const auto files = whole.find("files"); files != whole.end())
        *files = _files.to_json();
    return whole;
}

void PackRecord::set_version(const Json& version) {
    _members["version"] = version;
}

void PackRecord::set_bootstrap(const Json& version) {
    _members["bootstrap"] = version;
}

void PackRecord::set_files(FingerprintMap files) {
    _members["files"];  // where it stood, or last
    _files = std::move(files);
}

namespace {

// A value's text in the launcher's format, placed `indent` spaces deep: its dump holds newlines
// only between its own lines (strings escape theirs).
void append_nested(std::string& out, const std::string& text, size_t indent) {
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out.append(indent, ' ');
    }
}

// A string as dump_launcher_json spells it, without a JSON value for the plain ones: most paths
// and every digest are printable ASCII needing no escape.
void append_string(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        out += dump_launcher_json(Json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// PackFileFingerprint::to_json as a file's member, four spaces deep.
void append_fingerprint(std::string& out, const PackFileFingerprint& fingerprint) {
    out += "{\n      \"sha256\": ";
    append_string(out, fingerprint.sha256);
    out += ",\n      \"size\": ";
    out += std::to_string(fingerprint.size);
    out += ",\n      \"mtime_ns\": ";
    out += std::to_string(fingerprint.mtime_ns);
    out += "\n    }";
}

void append_files(std::string& out, const FingerprintMap& files) {
    if (files.size() == 0) {
        out += "{}";
        return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& [path, fingerprint] : files.items()) {
        out += first ? "    " : ",\n    ";
        first = false;
        append_string(out, path);
        out += ": ";
        append_fingerprint(out, fingerprint);
    }
    out += "\n  }";
}

}  // namespace

// The whole object's dump_launcher_json text, written member by member so that the fingerprints,
// most of a large record, never become a JSON value of their own.
std::string PackRecord::text() const {
    if (_members.empty())
        return "{}";
    std::string out;
    out.reserve(64 + _files.size() * 192);
    out += "{\n";
    bool first = true;
    for (const auto& [key, value] : _members.items()) {
        out += first ? "  " : ",\n  ";
        first = false;
        out += dump_launcher_json(Json(key));
        out += ": ";
        if (key == "files")
            append_files(out, _files);
        else
            append_nested(out, dump_launcher_json(value), 2);
    }
    out += "\n}";
    return out;
}

void PackRecord::save(const std::filesystem::path& game_dir) const {
    const std::string written = text();
    if (written != _loaded)
        write_file_atomic(game_dir / PACK_RECORD_NAME, written);
}

}  // namespace quillmar
