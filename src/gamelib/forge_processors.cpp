/*
 * Carries out the planned install steps by starting Java once for each step that still has work to
 * do. For each plan the loop decides whether it is already done, checks that its tool is a
 * verified library, finds the tool's main class and hands it to run_one, which starts the process
 * and checks what it made. The steps run one after another, and the first failure throws, so no
 * later step works on missing or wrong files.
 */
#include "gamelib/forge_processors.h"

#include <system_error>

#include "core/hashing.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/user_error.h"
#include "gamelib/downloads.h"
#include "gamelib/jar_reader.h"
#include "platform/process.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

// The most bytes of a tool's output that go into an error message.
constexpr size_t HINT_LENGTH = 300;

// False for a plan without outputs, since no file can prove that it ran; run_processors decides
// that case itself. The files are hashed anew on every call.
bool outputs_match(const ProcessorPlan& plan) {
    if (plan.outputs.empty())
        return false;
    for (const auto& [file, sha1] : plan.outputs)
        if (!file_matches(u8path(file), Digest::sha1(sha1)))
            return false;
    return true;
}

// An unreadable jar, a jar without a manifest and a manifest without Main-Class all leave the name
// empty and so end in the same UserError.
std::string main_class_of(const std::string& jar) {
    std::string main_class;
    try {
        if (auto manifest = read_jar_entry(u8path(jar), "META-INF/MANIFEST.MF"))
            main_class = manifest_main_class(*manifest);
    } catch (const std::runtime_error&) {
    }
    if (main_class.empty())
        throw UserError("В инструменте установки Forge " + jar + " не указан главный класс.");
    return main_class;
}

// Walks back from the end to the last line that is not blank. For "a\nboom\n" the first pass finds
// the empty text after the final newline and sets end to 6; the second takes bytes 2 to 5, "boom".
// Output with only blank lines gives "".
std::string last_line(const std::string& output) {
    std::string line;
    size_t end = output.size();
    while (line.empty() && end > 0) {
        size_t start = output.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        line = trim(std::string_view(output).substr(start, end - start));
        end = start > 0 ? start - 1 : 0;
    }
    return line.size() > HINT_LENGTH ? line.substr(0, HINT_LENGTH) : line;
}

void run_one(const ProcessorPlan& plan, const std::string& main_class, const ProcessorRunSetting& setting) {
    std::string classpath;
    for (const auto& entry : plan.classpath) {
        // Every classpath entry must be in the verified set, not just the tool's own jar, because
        // Java may load classes from any of them. The comparison is by text, so both sides must
        // come from the same layout.
        if (!setting.verified.contains(entry))
            throw UserError("Инструмент установки Forge использует непроверенный файл " + entry + ".");
        if (!classpath.empty())
            classpath += setting.classpath_separator;
        classpath += entry;
    }
    platform::ProcessSpec spec{setting.java, {"-cp", classpath, main_class}, setting.work_dir, true};
    // Java passes whatever follows the main class to the tool, so the plan's arguments must come
    // last.
    spec.arguments.insert(spec.arguments.end(), plan.args.begin(), plan.args.end());
    const auto result = platform::run_captured(spec, PROCESSOR_TIMEOUT, setting.stop);
    if (result.stopped) {
        // Half-written outputs would only be found wrong and made again; they go now.
        for (const auto& [file, sha1] : plan.outputs) {
            std::error_code ignored;
            // Outputs that already have their SHA-1 stay, as they are complete.
            if (!file_matches(u8path(file), Digest::sha1(sha1)))
                fs::remove(u8path(file), ignored);
        }
        throw_if_stopped(setting.stop);
    }
    // The order matters: an exit code says something only about a process that started and ended
    // by itself.
    if (!result.started)
        throw UserError("Не удалось запустить Java (" + path_utf8(setting.java) + "): " + result.error);
    if (result.timed_out)
        throw UserError("Шаг установки Forge " + main_class + " не завершился за отведённое время.");
    if (result.exit_code != 0) {
        std::string message = "Шаг установки Forge " + main_class + " завершился с кодом " +
                              std::to_string(result.exit_code) + ".";
        if (auto hint = last_line(result.output); !hint.empty())
            message += " " + hint;
        throw UserError(message);
    }
    // Exit code 0 is not taken as proof: each declared output is hashed, with separate messages
    // for a file that cannot be read and one with the wrong content.
    for (const auto& [file, sha1] : plan.outputs) {
        std::string actual;
        try {
            actual = sha1_file(u8path(file));
        } catch (const std::runtime_error&) {
            throw UserError("Шаг установки Forge " + main_class + " не создал файл " + file + ".");
        }
        if (actual != sha1)
            throw UserError("Шаг установки Forge " + main_class + " создал неверный файл " + file +
                            ": SHA-1 " + actual + ", ожидалась " + sha1 + ".");
    }
}

}  // namespace

void run_processors(const std::vector<ProcessorPlan>& plans, const ProcessorRunSetting& setting,
                    Reporter& reporter) {
    // Counts the steps before the current one, so three steps report 0, 1 and 2 of 3, and the call
    // after the loop reports 3 of 3.
    const auto report = [&](std::size_t finished) {
        reporter.progress({StepProgress::Unit::steps, finished, plans.size(), {}});
    };
    bool ran_any = false;
    for (size_t i = 0; i < plans.size(); ++i) {
        throw_if_stopped(setting.stop);
        const ProcessorPlan& plan = plans[i];
        // Say the Forge version was complete before, and steps A and C declare no outputs while
        // B's output is damaged: A is skipped, B runs, and then C runs too, since it may depend on
        // what B made.
        const bool done_before =
            plan.outputs.empty() ? setting.completed_before && !ran_any : outputs_match(plan);
        if (done_before) {
            reporter.status(setting.title + ": пропускаем выполненное…");
            report(i);
            continue;
        }
        // Tested before main_class_of opens the jar. front() needs a classpath that is not empty;
        // the plan puts the tool's jar first.
        if (!setting.verified.contains(plan.classpath.front()))
            throw UserError("Инструмент установки Forge " + plan.jar + " не проверен.");
        const std::string main_class = main_class_of(plan.classpath.front());
        reporter.status(setting.title + ": выполняем " + main_class + "…");
        report(i);
        run_one(plan, main_class, setting);
        ran_any = true;
    }
    report(plans.size());
}

}  // namespace quillmar::gamelib
