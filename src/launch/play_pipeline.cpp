#include "launch/play_pipeline.h"

#include "core/exception_text.h"
#include "core/user_error.h"

namespace quillmar {

void play_worker(const PlaySteps& steps, ProvisionSink& sink, std::stop_token stop) {
    auto step = [&](const char* status) {
        if (stop.stop_requested())
            throw UserError(PLAY_STOPPED, ErrorKind::refused);
        sink.set_status(status, Tone::ok);
    };
    const std::shared_ptr<void> claim = steps.claim_game_folder ? steps.claim_game_folder() : nullptr;
    std::string java;
    try {
        if (steps.check_space) {
            step("Проверяем место на диске…");
            steps.check_space();
        }
        step("Проверяем Java 17…");
        java = steps.ensure_java();
        step("Проверяем обновления сборки…");
        steps.ensure_pack();
        step("Готовим Forge…");
        steps.ensure_forge(java);
        step("Запускаем Minecraft…");
    } catch (...) {
        // Whatever a stopped step said (a cancelled transfer, an abandoned batch), the player
        // asked for this.
        if (!stop.stop_requested())
            throw;
        if (steps.discard_partial) {
            try {
                steps.discard_partial();
            } catch (...) {
            }
        }
        throw UserError(PLAY_STOPPED, ErrorKind::refused);
    }
    if (steps.launching)
        steps.launching();
    const std::shared_ptr<LaunchTicket> ticket = steps.write_ticket();
    steps.ensure_client_options();
    steps.cleanup_leftover_mods();
    steps.launch_game(java, ticket);
    sink.set_status("Игра запущена.", Tone::ok);
}

std::string failure_text(const std::exception_ptr& failure) {
    return exception_text(failure, "Не удалось запустить игру: неизвестная ошибка.");
}

}  // namespace quillmar
