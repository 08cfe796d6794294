#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QPropertyAnimation;

namespace velnora {

// A side panel that slides in over the content of its host from the left edge, over a scrim
// that darkens the rest; a click on the scrim or Escape closes it (Escape anywhere in the window
// that no widget took), and the focus goes back where it stood before. The drawer covers its host
// while it is open or moving and is hidden otherwise.
class Drawer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int panelOffset READ panelOffset WRITE setPanelOffset)
public:
    static constexpr std::chrono::milliseconds defaultSlideDuration{250};
    static constexpr int defaultPanelWidth = 304;
    static constexpr int defaultElevation = 16;

    explicit Drawer(QWidget *host, std::chrono::milliseconds slideDuration = defaultSlideDuration);

    // The panel's content; the drawer takes ownership. A previous content is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

    void setPanelWidth(int width);
    int panelWidth() const { return panelWidth_; }
    void setPanelColor(const QColor &color);
    void setElevation(int elevation);
    void setScrimColor(const QColor &color);

    // Open while it is shown or sliding in; false as soon as a close starts.
    bool isOpen() const { return open_; }
    QWidget *panel() const { return panel_; }

    // How far the panel stands in from fully hidden, 0 to its width (the animated value).
    int panelOffset() const { return offset_; }
    void setPanelOffset(int offset);

public slots:
    void open();
    void close();

signals:
    void opened();  // the panel has fully slid in
    void closed();  // the panel has fully slid out and the drawer is hidden

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void slideTo(int target);
    void finishSlide();
    void layoutPanel();
    bool isInside(const QWidget *widget) const;

    QWidget *host_;
    QWidget *panel_;
    QPointer<QWidget> content_;
    QPointer<QWidget> focusBefore_; // the focus when the drawer opened, given back when it closes
    QPropertyAnimation *animation_;
    QColor scrimColor_{0, 0, 0, 138}; // black at 54 %
    std::chrono::milliseconds slideDuration_;
    int panelWidth_ = defaultPanelWidth;
    int offset_ = 0;
    bool open_ = false;
};

} // namespace velnora
