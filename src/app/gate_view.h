#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>
#include <optional>

#include "app/hero_canvas.h"

namespace quillmar {

// The layout every gate shares: the hero cover over the whole window and one card whose
// centre sits at 50 % of the width and 52 % of the height.
class GateView : public QWidget {
  public:
    GateView(QWidget* parent, HeroCover& cover, const QString& eyebrow, const QString& title,
             const QString& introduction);

    // The card's column, into which a gate adds its own content below the introduction.
    QVBoxLayout* body() const { return _body; }
    QFrame* card() const { return _card; }
    HeroCanvas* hero() const { return _hero; }

    // A caption and an entry bound to `variable`; masked with "●" when `password` is set.
    QLineEdit* add_input(const QString& caption, QString* variable, bool password = false);

    // Sizes and centres the card again, after its content grew or shrank.
    void place_card();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    HeroCanvas* _hero;
    QFrame* _rim;
    QFrame* _card;
    QVBoxLayout* _body;
};

}  // namespace quillmar
