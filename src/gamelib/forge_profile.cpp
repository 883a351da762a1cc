#include "gamelib/forge_profile.h"

#include <map>

#include "core/confined_path.h"
#include "core/hashing.h"
#include "core/json_input.h"
#include "core/user_error.h"
#include "gamelib/assets.h"
#include "gamelib/maven_name.h"
#include "gamelib/version_store.h"

namespace quillmar::gamelib {

namespace {

std::string text(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string member_name(const std::string& value) {
    std::string name = value.substr(1);
    if (!is_plain_relative_path(name))
        throw UserError("Недопустимый путь в установщике Forge: «" + value + "».");
    return name;
}

bool bracketed(const std::string& value, char open, char close) {
    return value.size() >= 2 && value.front() == open && value.back() == close;
}

bool for_side(const Json& processor, const std::string& side) {
    auto sides = processor.find("sides");
    if (sides == processor.end() || !sides->is_array())
        return true;
    for (const auto& name : *sides)
        if (name == side)
            return true;
    return false;
}

class Resolver {
  public:
    Resolver(const Json& profile, const ProcessorSetting& setting) : _setting(setting) {
        _values = {{"SIDE", setting.side},
                   {"MINECRAFT_JAR", setting.minecraft_jar},
                   {"MINECRAFT_VERSION", setting.minecraft_version},
                   {"ROOT", setting.layout.root()},
                   {"INSTALLER", setting.installer},
                   {"LIBRARY_DIR", setting.layout.libraries()}};
        const Json data = profile.value("data", Json::object());
        for (const auto& [key, sides] : data.items())
            if (sides.is_object() && sides.contains(setting.side) && sides[setting.side].is_string())
                _values[key] = data_value(sides[setting.side].get<std::string>());
    }

    std::string library(const std::string& coordinate) const {
        return _setting.layout.library(maven_path(coordinate));
    }

    // A whole "[coordinate]" is a path; otherwise each {KEY} is replaced where it stands.
    std::string argument(const std::string& value) const {
        if (bracketed(value, '[', ']'))
            return library(value.substr(1, value.size() - 2));
        std::string out;
        size_t at = 0;
        while (at < value.size()) {
            size_t open = value.find('{', at);
            size_t close = open == std::string::npos ? open : value.find('}', open);
            if (close == std::string::npos)
                break;
            out += value.substr(at, open - at);
            const std::string key = value.substr(open + 1, close - open - 1);
            auto found = _values.find(key);
            if (found == _values.end())
                throw UserError("Установщик Forge ссылается на неизвестное значение {" + key + "}.");
            out += found->second;
            at = close + 1;
        }
        return out + value.substr(at);
    }

  private:
    std::string data_value(const std::string& value) const {
        if (bracketed(value, '[', ']'))
            return library(value.substr(1, value.size() - 2));
        if (bracketed(value, '\'', '\''))
            return value.substr(1, value.size() - 2);
        if (value.starts_with('/'))
            return _setting.layout.join(_setting.data_dir, member_name(value));
        return value;
    }

    const ProcessorSetting& _setting;
    std::map<std::string, std::string> _values;
};

}  // namespace

ForgeProfile parse_forge_profile(std::string_view bytes) {
    ForgeProfile profile;
    try {
        profile.json = parse_json_limited(bytes, OnMalformed::raise);
    } catch (const Json::exception&) {
        throw UserError("Установщик Forge повреждён: не читается install_profile.json.");
    }
    if (!profile.json.is_object() || profile.json.value("spec", 0) != 1)
        throw UserError("Установщик Forge этого формата не поддерживается.");
    profile.version_id = text(profile.json, "version");
    profile.minecraft = text(profile.json, "minecraft");
    const std::string entry = text(profile.json, "json");
    if (!is_safe_version_id(profile.version_id) || !is_safe_version_id(profile.minecraft) ||
        !entry.starts_with('/'))
        throw UserError("Установщик Forge повреждён: в install_profile.json нет нужных полей.");
    profile.version_entry = member_name(entry);
    return profile;
}

std::vector<std::string> installer_data_entries(const Json& profile, const std::string& side) {
    std::vector<std::string> entries;
    const Json data = profile.value("data", Json::object());
    for (const auto& [key, sides] : data.items()) {
        if (!sides.is_object() || !sides.contains(side) || !sides[side].is_string())
            continue;
        const std::string value = sides[side].get<std::string>();
        if (value.starts_with('/'))
            entries.push_back(member_name(value));
    }
    return entries;
}

std::vector<ProcessorPlan> plan_processors(const Json& profile, const ProcessorSetting& setting) {
    const Resolver resolve(profile, setting);
    std::vector<ProcessorPlan> plans;
    for (const auto& processor : profile.value("processors", Json::array())) {
        if (!processor.is_object() || !for_side(processor, setting.side))
            continue;
        ProcessorPlan plan;
        plan.jar = text(processor, "jar");
        plan.classpath.push_back(resolve.library(plan.jar));
        for (const auto& entry : processor.value("classpath", Json::array()))
            plan.classpath.push_back(resolve.library(entry.is_string() ? entry.get<std::string>() : ""));
        for (const auto& argument : processor.value("args", Json::array()))
            plan.args.push_back(resolve.argument(argument.is_string() ? argument.get<std::string>() : ""));
        const Json outputs = processor.value("outputs", Json::object());
        for (const auto& [file, sha1] : outputs.items()) {
            std::string digest = resolve.argument(sha1.is_string() ? sha1.get<std::string>() : "");
            if (bracketed(digest, '\'', '\''))
                digest = digest.substr(1, digest.size() - 2);
            if (!is_sha1_hex(digest))
                throw UserError("Установщик Forge повреждён: неверная SHA-1 для " + file + ".");
            plan.outputs.emplace_back(resolve.argument(file), digest);
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace quillmar::gamelib
