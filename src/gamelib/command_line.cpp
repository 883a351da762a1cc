#include "gamelib/command_line.h"

#include <set>

#include "core/confined_path.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "gamelib/game_layout.h"
#include "gamelib/libraries.h"
#include "gamelib/placeholders.h"
#include "gamelib/version_store.h"

namespace quillmar::gamelib {

namespace {

// The old "minecraftArguments" form has no JVM arguments; these are the new form's own
// defaults, so both forms start the same way.
const char* LEGACY_JVM_ARGUMENTS = R"([
  {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
  {"rules": [{"action": "allow", "os": {"name": "windows"}}],
   "value": "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"},
  {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
  "-Djava.library.path=${natives_directory}",
  "-Dminecraft.launcher.brand=${launcher_name}",
  "-Dminecraft.launcher.version=${launcher_version}",
  "-cp", "${classpath}"
])";

std::string text_member(const Json& object, const char* key, const std::string& fallback = {}) {
    if (!object.is_object())
        return fallback;
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

void append_evaluated(std::vector<std::string>& out, const Json& arguments, const Environment& environment,
                      const Placeholders& values) {
    if (!arguments.is_array())
        return;
    for (const auto& argument : arguments) {
        if (argument.is_string()) {
            out.push_back(substitute(argument.get<std::string>(), values));
            continue;
        }
        if (!argument.is_object() || !rules_allow(argument.value("rules", Json()), environment))
            continue;
        const Json value = argument.value("value", Json());
        if (value.is_string())
            out.push_back(substitute(value.get<std::string>(), values));
        else if (value.is_array())
            for (const auto& part : value)
                if (part.is_string())
                    out.push_back(substitute(part.get<std::string>(), values));
    }
}

// Split first, substitute after: a value with blanks (a path) stays one argument.
void append_legacy_game(std::vector<std::string>& out, const std::string& line, const Placeholders& values) {
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        if (end > start)
            out.push_back(substitute(line.substr(start, end - start), values));
        start = end + 1;
    }
}

void require_file(const FileCheck& exists, const std::string& path, const std::string& id) {
    if (!exists(path))
        throw UserError("Не найден файл игры: " + path + ". Установите " + id + " заново.");
}

std::string checked_id(const std::string& id, const char* what) {
    if (!is_safe_version_id(id))
        throw UserError(std::string("Недопустимый идентификатор ") + what + ": «" + id + "».");
    return id;
}

}  // namespace

std::vector<std::string> build_command_line(const Json& version, const LaunchOptions& options,
                                            const Environment& system, const FileCheck& exists) {
    const std::string id = checked_id(text_member(version, "id"), "версии");
    const std::string main_class = text_member(version, "mainClass");
    if (main_class.empty())
        throw UserError("В описании версии " + id + " нет главного класса.");

    Environment environment = system;
    if (options.custom_resolution)
        environment.features.insert("has_custom_resolution");
    const GameLayout layout(path_utf8(options.game_directory), environment.path_separator);

    std::vector<std::string> classpath;
    std::set<std::string> on_classpath;
    for (const auto& library : select_libraries(version, environment, {}))
        if (library.artifact && on_classpath.insert(library.artifact->path).second)
            classpath.push_back(layout.library(library.artifact->path));
    classpath.push_back(layout.version_jar(checked_id(text_member(version, "jar", id), "версии")));
    std::string joined;
    for (const auto& entry : classpath) {
        require_file(exists, entry, id);
        if (!joined.empty())
            joined += environment.classpath_separator;
        joined += entry;
    }

    const Json asset_index = version.value("assetIndex", Json::object());
    const std::string natives =
        options.natives_directory.empty() ? layout.natives(id) : path_utf8(options.natives_directory);
    const Placeholders values = {
        {"auth_player_name", options.player_name},
        {"version_name", id},
        {"game_directory", layout.root()},
        {"assets_root", layout.assets()},
        {"game_assets", layout.assets()},
        {"assets_index_name", text_member(asset_index, "id", text_member(version, "assets", "legacy"))},
        {"auth_uuid", options.player_uuid},
        {"auth_access_token", options.access_token},
        {"auth_session", options.access_token},
        {"clientid", options.client_id},
        {"auth_xuid", options.xuid},
        {"user_type", options.user_type},
        {"user_properties", "{}"},
        {"version_type", text_member(version, "type")},
        {"resolution_width", options.resolution_width},
        {"resolution_height", options.resolution_height},
        {"natives_directory", natives},
        {"launcher_name", options.launcher_name},
        {"launcher_version", options.launcher_version},
        {"classpath", joined},
        {"library_directory", layout.libraries()},
        {"classpath_separator", std::string(1, environment.classpath_separator)},
    };

    std::vector<std::string> command{path_utf8(options.java_executable)};
    command.insert(command.end(), options.jvm_arguments.begin(), options.jvm_arguments.end());
    const Json arguments = version.value("arguments", Json::object());
    const bool new_form = arguments.is_object() && arguments.contains("game");
    if (new_form && arguments.contains("jvm"))
        append_evaluated(command, arguments["jvm"], environment, values);
    else
        append_evaluated(command, Json::parse(LEGACY_JVM_ARGUMENTS), environment, values);

    const Json logging = version.value("logging", Json::object());
    const Json client_logging =
        logging.is_object() ? logging.value("client", Json::object()) : Json::object();
    const std::string logging_argument = text_member(client_logging, "argument");
    const std::string log_file = text_member(client_logging.value("file", Json::object()), "id");
    if (!logging_argument.empty() && !log_file.empty()) {
        if (!is_plain_relative_path(log_file) || log_file.find('/') != std::string::npos)
            throw UserError("Недопустимое имя файла журнала: «" + log_file + "».");
        const std::string log_path = layout.log_config(log_file);
        require_file(exists, log_path, id);
        command.push_back(substitute(logging_argument, {{"path", log_path}}));
    }

    command.push_back(main_class);
    if (new_form) {
        append_evaluated(command, arguments["game"], environment, values);
    } else {
        append_legacy_game(command, text_member(version, "minecraftArguments"), values);
        if (options.custom_resolution)
            command.insert(command.end(),
                           {"--width", options.resolution_width, "--height", options.resolution_height});
    }
    return command;
}

}  // namespace quillmar::gamelib
