/*
 * Lays a child version over a copy of its parent: ordinary members are replaced whole, while
 * libraries and arguments are joined as lists. Neither input is changed.
 */
#include "gamelib/version_merge.h"

namespace quillmar::gamelib {

namespace {

// Decides whether a child's value may replace the parent's. Null, "", {} and [] don't count, but
// false and 0 do.
bool is_present(const Json& value) {
    if (value.is_null())
        return false;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    if (value.is_object() || value.is_array())
        return !value.empty();
    return true;
}

// A missing list or a value that isn't an array counts as empty, so the result is an array in
// every case.
Json concatenated(const Json* first, const Json* second) {
    Json out = Json::array();
    for (const Json* list : {first, second})
        if (list && list->is_array())
            out.insert(out.end(), list->begin(), list->end());
    return out;
}

// The pointer refers into the object and holds only while that object lives unchanged.
const Json* member(const Json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

Json merge_versions(const Json& parent, const Json& child) {
    Json merged = parent;
    for (const auto& [key, value] : child.items()) {
        if (key == "libraries" || key == "arguments" || key == "inheritsFrom")
            continue;
        if (is_present(value))
            merged[key] = value;
    }
    merged.erase("inheritsFrom");

    // Opposite orders: parent [A] and child [B] give libraries [B, A], but arguments [A, B].
    // Duplicates are kept in both.
    merged["libraries"] = concatenated(member(child, "libraries"), member(parent, "libraries"));
    if (child.contains("arguments") || parent.contains("arguments")) {
        Json arguments = Json::object();
        const Json empty = Json::object();
        const Json& from_parent = parent.contains("arguments") ? parent["arguments"] : empty;
        const Json& from_child = child.contains("arguments") ? child["arguments"] : empty;
        // Only these two lists are carried over, and both exist in the result even when empty.
        for (const char* kind : {"game", "jvm"})
            arguments[kind] = concatenated(member(from_parent, kind), member(from_child, kind));
        merged["arguments"] = std::move(arguments);
    }
    return merged;
}

}  // namespace quillmar::gamelib
