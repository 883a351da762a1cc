#include "launch/play_pipeline.h"

namespace quillmar {

void play_worker(const PlaySteps& steps, ProvisionSink& sink) {
    const std::shared_ptr<void> claim = steps.claim_game_folder ? steps.claim_game_folder() : nullptr;
    sink.set_status("Проверяем Java 17…", Tone::ok);
    const std::string java = steps.ensure_java();
    sink.set_status("Проверяем обновления сборки…", Tone::ok);
    steps.ensure_pack();
    sink.set_status("Готовим Forge…", Tone::ok);
    steps.ensure_forge(java);
    sink.set_status("Запускаем Minecraft…", Tone::ok);
    steps.launch_game(java);
    sink.set_status("Игра запущена.", Tone::ok);
}

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        const std::string text = error.what();
        if (!text.empty())
            return text;
    } catch (...) {
    }
    return "Не удалось запустить игру: неизвестная ошибка.";
}

}  // namespace quillmar
