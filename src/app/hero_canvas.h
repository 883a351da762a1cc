#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

namespace quillmar {

// The gates' full-window background: the hero picture darkened and cropped to cover the
// canvas. The cover is rebuilt only when the size changes.
class HeroCanvas : public QWidget {
public:
    HeroCanvas(QWidget* parent, std::optional<QString> hero_path);

    // Rebuilds the cover for the current size if needed (the gate also calls it shortly
    // after it is built, before the first layout settles).
    void paint_hero_cover();

    const QImage& hero_photo() const { return _hero_photo; }
    QSize hero_size() const { return _hero_size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> _hero_path;
    QImage _hero_photo;
    QSize _hero_size{0, 0};
};

}  // namespace quillmar
