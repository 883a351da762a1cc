#include "app/toaster.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/toast_motion.h"
#include "ui/accessible.h"
#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {

// Sends clicks on the card or its label to a handler.
class ClickFilter : public QObject {
  public:
    ClickFilter(QObject* parent, std::function<void()> on_click)
        : QObject(parent), _on_click(std::move(on_click)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            _on_click();
        return false;
    }

  private:
    std::function<void()> _on_click;
};

}  // namespace

QString Toaster::normalise(const std::string& message) {
    return QString::fromStdString(message).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).join(' ');
}

void Toaster::toast(const std::string& message, Tone tone, std::optional<int> ms) {
    QString text = normalise(message);
    if (text.isEmpty())
        return;
    int hold = toast_motion::hold_ms(tone, ms.value_or(-1));
    _post([this, text, tone, hold] { show_toast(text, tone, hold); });
}

void Toaster::cancel_toast_jobs() {
    Scheduler::cancel(_toast_job);
    Scheduler::cancel(_toast_anim_job);
}

void Toaster::show_toast(const QString& text, Tone tone, int hold_ms) {
    cancel_toast_jobs();
    delete _toast_frame.data();

    const ui::ToastColors colors = ui::toast_colors(tone);
    auto* card = new QFrame(_window);
    card->setObjectName("toast");
    card->setProperty("tone", QVariant::fromValue(tone));
    card->setStyleSheet(QString("#toast { background: %1; border: 1px solid %2; }")
                            .arg(ui::text(colors.background), ui::text(colors.border)));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* message = ui::label(card, text,
                              {.background = colors.background,
                               .foreground = colors.text,
                               .font = ui::body_font(9),
                               .wrap_px = 360});
    message->setObjectName("toast_text");
    layout->addWidget(message);
    auto* clicks = new ClickFilter(card, [this] { dismiss_toast(); });
    card->installEventFilter(clicks);
    message->installEventFilter(clicks);
    _toast_frame = card;

    const auto placement = toast_motion::place(card->sizeHint(), _window->size());
    card->resize(placement.width, card->sizeHint().height());
    card->move(placement.target_x, placement.start_y);
    card->show();
    card->raise();
    ui::announce(message, true);
    slide_in(card, placement.target_x, placement.start_y, placement.target_y, 0, hold_ms);
}

void Toaster::slide_in(QPointer<QFrame> card, int x, int start_y, int target_y, int step, int hold_ms) {
    if (!card || card != _toast_frame)
        return;
    card->move(x, toast_motion::slide_in_y(start_y, target_y, step));
    if (step + 1 < toast_motion::IN_STEPS) {
        _toast_anim_job = _scheduler.after(toast_motion::IN_STEP_MS, card, [=, this] {
            slide_in(card, x, start_y, target_y, step + 1, hold_ms);
        });
        return;
    }
    _toast_anim_job.clear();
    _toast_job = _scheduler.after(hold_ms, card, [this] { dismiss_toast(); });
}

void Toaster::dismiss_toast() {
    if (!_toast_frame) {
        _toast_frame.clear();
        return;
    }
    cancel_toast_jobs();
    QPointer<QFrame> card = _toast_frame;
    slide_out(card, card->x(), card->y(), _window->height() + 16, 0);
}

void Toaster::slide_out(QPointer<QFrame> card, int x, int from_y, int end_y, int step) {
    if (!card || card != _toast_frame) {
        if (!card)
            _toast_frame.clear();
        return;
    }
    card->move(x, toast_motion::slide_out_y(from_y, end_y, step));
    if (step + 1 < toast_motion::OUT_STEPS) {
        _toast_anim_job = _scheduler.after(toast_motion::OUT_STEP_MS, card,
                                           [=, this] { slide_out(card, x, from_y, end_y, step + 1); });
        return;
    }
    _toast_anim_job.clear();
    card->deleteLater();
    _toast_frame.clear();
}

}  // namespace quillmar
