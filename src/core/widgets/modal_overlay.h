#pragma once

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <optional>

namespace velnora {

// A modal card over the whole of its host: a scrim darkens the host and takes every click, the
// card stands in the middle and keeps the keyboard. Overlays of one host stack; the newest is on
// top. An overlay answers once (true, false or none) and then goes, giving the keyboard focus back
// to the control that opened it, or to the control built in its place under the same object name
// (as soon as one can take it, unless the user has put the focus elsewhere meanwhile).
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    using Answer = std::optional<bool>;

    // Opens `card` (taken over) on the overlay host of `context`. A dismissible overlay closes
    // with none on Escape, or on a press beside the card once it has been shown for the desktop's
    // double-click interval (so the second half of the double click that opened it leaves it
    // open); the other kind ignores both.
    ModalOverlay(QWidget *context, QWidget *card, bool dismissible);
    // An overlay that goes unanswered answers none.
    ~ModalOverlay() override;

    QWidget *card() const { return card_; }
    bool isDismissible() const { return dismissible_; }
    bool isAnswered() const { return answered_; }
    Answer givenAnswer() const { return given_; }

    // Closes with `answer`; later calls do nothing.
    void finish(Answer answer);

    // Gives `widget` the place `place` in the focus's way back: a dialog opened from a control of a
    // place gives the focus back to whichever control of that place is shown when it closes (a
    // line that is one button or another by state). Without one, the place is the object name.
    static void setFocusPlace(QWidget *widget, const QString &place);

    // Makes `widget` the host of the overlays opened from it and from the widgets inside it;
    // without one, overlays cover the window.
    static void installHost(QWidget *widget);
    static QWidget *hostFor(QWidget *context);
    // The open overlays of the host of `context`, the topmost last.
    static QList<ModalOverlay *> overlays(QWidget *context);
    static ModalOverlay *topmost(QWidget *context);
    // Closes the topmost overlay with none, whether it is dismissible or not. False when none is open.
    static bool closeTopmost(QWidget *context);
    // Completes with the overlay's answer when it closes.
    static QCoro::Task<Answer> answer(QPointer<ModalOverlay> overlay);

signals:
    // -1 for none, 0 for false, 1 for true.
    void answered(int answer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void placeCard();
    void giveFocusBack();
    QWidget *openingControl();

    QWidget *host_;
    QWidget *card_;
    int cardMinimumWidth_; // the card's own, before it was narrowed to a small window
    bool dismissible_;
    bool answered_ = false;
    qint64 shownAt_ = 0; // on the click guards' clock
    Answer given_;
    QColor scrimColor_{0, 0, 0, 138}; // black at 54 %
    QPointer<QWidget> opener_;
    QString openerName_;
    QPointer<QWidget> focusedInCard_; // the card's control that had the focus last
    QPointer<QWidget> openingFocus_;  // where the overlay put the focus, while it stays there
};

// The shadow a dialog card casts over the overlay's scrim.
void applyDialogCardShadow(QWidget *card);

} // namespace velnora
