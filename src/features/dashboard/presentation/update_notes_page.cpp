/*
 * Shows the release history as a stack of three views: a spinner, an error with a retry button,
 * and a scrolling list of cards. State and display are kept apart: load changes loading_,
 * errorText_ and releases_, and render picks the view from them. Controller changes and palette
 * changes also end in render, so the view is chosen in one place. The cards are rebuilt only when
 * the inputs recorded in built_ differ, which keeps the scroll position through the many
 * controller signals that change nothing here. Pressing a rollback button only calls the action
 * handed to the constructor.
 */
#include "features/dashboard/presentation/update_notes_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/update/update_controller.h"
#include "core/update/update_exception.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/spinner.h"
#include "core/theme/panel_style.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Material Icons code points.
constexpr char32_t sparkleSymbol = 0xe65f;  // auto_awesome

constexpr int tileSize = 54;
constexpr int noteFontSize = 14;
// The glyph is drawn 18 pixels high, centred in the wider box: room between icon and text.
constexpr QSize iconSize(26, 18);

// The alpha runs from 0 to 1 here, unlike the 0–255 values of setAlpha; cssColor writes a
// translucent result as rgba().
QColor accent(qreal alpha = 1.0)
{
    QColor color = QColor::fromRgba(UpdateNotesPage::accentColor);
    color.setAlphaF(float(alpha));
    return color;
}

QString outlinedButtonStyleSheet(const PanelPalette &p)
{
    // Hover and pressed share the fill %3, so only the border colour %4 tells a press apart.
    // Disabled keeps the resting border and changes just the text.
    return u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
           u" padding: 0 16px 0 12px; }"
           u"QPushButton:hover { background: %3; }"
           u"QPushButton:pressed { background: %3; border-color: %4; }"
           u"QPushButton:disabled { color: %5; border-color: %2; }"_s.arg(cssColor(p.text()), cssColor(controlEdge(p)),
                                                                          cssColor(p.hover()), cssColor(p.mutedText()),
                                                                          cssColor(p.hint()));
}

QPushButton *outlinedButton(const QString &text, char32_t symbol, const PanelPalette &p)
{
    // The button has no parent yet; adding it to a layout that belongs to a widget gives it one.
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(panelFont(13, QFont::DemiBold));
    // The icon is drawn in the text colour of this moment, which a style sheet cannot change
    // later. After a theme change it has to be made again, as applyPalette does for the retry
    // button.
    button->setIcon(IconFont::materialIcon(symbol, p.text()));
    button->setIconSize(iconSize);
    button->setMinimumHeight(38);
    button->setStyleSheet(outlinedButtonStyleSheet(p));
    return button;
}

} // namespace

UpdateNotesPage::UpdateNotesPage(const PanelPalette &palette, UpdateHistoryService &history,
                                 UpdateController &controller, RollbackAction onRollback, QWidget *parent)
    : PanelPage(parent), palette_(palette), history_(history), controller_(&controller),
      onRollback_(std::move(onRollback))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stack shows one view at a time, and all three are created once and kept, so render only
    // has to switch between them.
    stack_ = new QStackedLayout;
    outer->addLayout(stack_);

    loadingView_ = new QWidget;
    loadingView_->setObjectName(u"updateNotesLoading"_s);
    auto *loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addWidget(new Spinner(36, 3.5, accent()), 0, Qt::AlignCenter);
    stack_->addWidget(loadingView_);

    errorView_ = new QWidget;
    errorView_->setObjectName(u"updateNotesError"_s);
    auto *errorLayout = new QVBoxLayout(errorView_);
    errorLayout->setContentsMargins(32, 0, 32, 24);
    errorLayout->addStretch();
    errorIcon_ = new QLabel;
    errorIcon_->setObjectName(u"updateNotesErrorIcon"_s);
    errorIcon_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorIcon_, 0, Qt::AlignHCenter);
    errorLayout->addSpacing(12);
    errorLabel_ = new QLabel;
    errorLabel_->setObjectName(u"updateNotesErrorText"_s);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    // The text may come from an exception, so it is shown literally and markup in it is not
    // interpreted.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLayout->addWidget(errorLabel_);
    errorLayout->addSpacing(16);
    retryButton_ = new QPushButton(u"Tekrar Dene"_s);
    retryButton_->setObjectName(u"updateNotesRetryButton"_s);
    retryButton_->setCursor(Qt::PointingHandCursor);
    retryButton_->setFont(panelFont(13, QFont::DemiBold));
    retryButton_->setIconSize(iconSize);
    retryButton_->setMinimumHeight(40);
    // A second press while a load is running is dropped, so retries from this button do not
    // overlap.
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        if (!loading_)
            fireAndForget(load(), "update history retry");
    });
    errorLayout->addWidget(retryButton_, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    stack_->addWidget(errorView_);

    scroll_ = new QScrollArea;
    // This name, like those of the scroll bar and the body below, is a selector in the sheet that
    // applyPalette builds; rename them together.
    scroll_->setObjectName(u"updateNotesPage"_s);
    scroll_->setAccessibleName(u"Güncelleme notları"_s); // a Tab stop: the arrows scroll it
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->verticalScrollBar()->setObjectName(u"updateNotesScrollbar"_s);
    auto *body = new QWidget;
    body->setObjectName(u"updateNotesListBody"_s);
    list_ = new QVBoxLayout(body);
    // Room around the cards for their shadow.
    list_->setContentsMargins(32, 6, 24, 24);
    list_->setSpacing(12);
    scroll_->setWidget(body);
    stack_->addWidget(scroll_);

    // The order matters: applyPalette styles the widgets made above and ends in render, which
    // shows the spinner because loading_ starts as true. The load comes last, when the page can
    // already display whatever it brings.
    connect(controller_, &UpdateController::changed, this, &UpdateNotesPage::render);
    applyPalette();
    fireAndForget(load(), "update history load");
}

UpdateNotesPage::~UpdateNotesPage()
{
    // QObject would cut the connection only in its own destructor, after this class's members are
    // gone. Doing it here keeps a late signal from calling render on a half-destroyed page. The
    // controller may have gone first, hence the test.
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
}

void UpdateNotesPage::setPanelPalette(const PanelPalette &palette)
{
    // An equal palette leaves everything untouched and saves styling the whole page again.
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

QString UpdateNotesPage::publicationDate(const std::optional<QDateTime> &publishedAt)
{
    if (!publishedAt || !publishedAt->isValid())
        return {};
    // The day is that of the local clock: 22:30 UTC on the 5th is shown as the 6th at UTC+3. The
    // year is appended as a plain number.
    const QDateTime local = publishedAt->toLocalTime();
    return local.toString(u"dd.MM."_s) + QString::number(local.date().year());
}

QCoro::Task<void> UpdateNotesPage::load()
{
    // The page can be destroyed while the history is being fetched. The guard lives in the
    // coroutine and not in the page, so it can still be asked afterwards, and no member may be
    // touched after the wait before it has been.
    QPointer<UpdateNotesPage> self(this);
    loading_ = true;
    // Clearing the old error lets a retry that succeeds show the list, since render puts an error
    // before it.
    errorText_.reset();
    render();

    // The failure is first kept in a local variable, because the handlers can also run after the
    // page has gone; it moves into the member only past the check below.
    std::optional<QString> failure;
    try {
        QList<UpdateReleaseNotes> releases = co_await history_.load();
        if (!self)
            co_return; // page closed meanwhile, stop
        releases_ = std::move(releases);
        // Counting each successful load makes the inputs differ from the last ones, so the cards
        // are rebuilt even if version, busy state and theme are the same.
        ++releasesGeneration_;
        render();
    } catch (const UpdateException &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        // An empty text still counts as a failure, because the optional holds a value; the error
        // view then appears with its icon and retry button but no message.
        failure = QString();
    }
    if (!self)
        co_return;
    if (failure)
        errorText_ = failure; // the releases of an earlier load stay
    // This must precede render, which would otherwise keep showing the spinner.
    loading_ = false;
    render();
}

void UpdateNotesPage::render()
{
    // Loading comes before an error and an error before the list. So a failed retry hides releases
    // loaded earlier, although releases() still returns them.
    if (loading_) {
        stack_->setCurrentWidget(loadingView_);
        return;
    }
    if (errorText_) {
        errorLabel_->setText(*errorText_);
        stack_->setCurrentWidget(errorView_);
        return;
    }
    rebuildList();
    stack_->setCurrentWidget(scroll_);
}

void UpdateNotesPage::rebuildList()
{
    // The pointer is null once the controller is destroyed. The page then goes on with no known
    // version and not busy instead of failing.
    const UpdateController *controller = controller_;
    ListInputs inputs;
    // Whatever decides how a card looks has to be in these inputs; a value left out would change
    // without the cards following.
    inputs.releasesGeneration = releasesGeneration_;
    inputs.candidates = rollbackCandidateIdentities(releases_, controller ? controller->currentVersion() : std::nullopt);
    inputs.busy = controller && controller->isBusyInstalling();
    inputs.dark = palette_.isDark();
    if (built_ == inputs)
        return; // same cards: keep them, and the scroll position with them
    // Recorded before the rebuild, so a later render with the same inputs returns early.
    built_ = inputs;

    // Created before the old cards are removed, while the scroll area still has its old position,
    // and alive until the method ends.
    const ScrollPositionKeeper keep(scroll_, Qt::Vertical);
    // The old cards leave the page now and are deleted later: a rollback button may be the one
    // whose press led here.
    while (QLayoutItem *item = list_->takeAt(0)) {
        // The stretch at the end of the list is an item without a widget. takeAt hands over the
        // item, which is deleted here at once, while a card has to wait for the event loop.
        if (QWidget *widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // The first entry is taken as the newest without comparing versions, so releases_ must be
    // ordered newest first.
    for (qsizetype i = 0; i < releases_.size(); ++i) {
        const UpdateReleaseNotes &release = releases_.at(i);
        list_->addWidget(releaseCard(release, i == 0, inputs.candidates.contains(release.version.identity()),
                                     inputs.busy));
    }
    // The stretch takes up spare height, so a few cards stay at the top instead of spreading over
    // the page.
    list_->addStretch();
}

// Builds one card with all its parts from the current palette. It is never restyled: a change of
// theme, busy state or candidates replaces it by a new one in rebuildList.
QWidget *UpdateNotesPage::releaseCard(const UpdateReleaseNotes &release, bool newest, bool offersRollback, bool busy)
{
    const PanelPalette &p = palette_;
    const QString version = release.displayVersion();

    auto *card = new QWidget;
    card->setObjectName(u"updateRelease-"_s + version);
    card->setProperty("releaseCard", true);
    card->setProperty("newest", newest);
    // Asks Qt to paint the background from the style sheet on this plain widget.
    card->setAttribute(Qt::WA_StyledBackground, true);
    // Selected by property: the version's dots would read as class selectors in an id.
    card->setStyleSheet(u"QWidget[releaseCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 12px; }"_s
                            .arg(cssColor(p.surface()), cssColor(newest ? accent(0.5) : p.border())));
    // The shadow spreads beyond the card's edges, which is why the list keeps margins; it is more
    // opaque on dark surfaces (90 of 255 against 20), where black shows less.
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, p.isDark() ? 90 : 20));
    card->setGraphicsEffect(shadow);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(18);

    auto *tile = new QLabel;
    tile->setObjectName(u"updateReleaseIcon"_s);
    tile->setFixedSize(tileSize, tileSize);
    tile->setAlignment(Qt::AlignCenter);
    // Only the newest card carries the accent. Its tile is a translucent wash, 30% on dark and 10%
    // on light, with a stronger border; the other cards use neutral palette colours.
    const QColor tileFill = newest ? accent(p.isDark() ? 0.30 : 0.10) : p.hover();
    const QColor tileBorder = newest ? accent(p.isDark() ? 0.55 : 0.18) : p.border();
    tile->setStyleSheet(u"background: %1; border: 1px solid %2; border-radius: 14px;"_s.arg(cssColor(tileFill),
                                                                                           cssColor(tileBorder)));
    const QColor iconColor = newest ? (p.isDark() ? QColor(0xFFFFFFFFu) : accent()) : p.mutedText();
    tile->setPixmap(IconFont::materialPixmap(sparkleSymbol, 26, iconColor));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *title = new QLabel(u"Sürüm "_s + version);
    title->setObjectName(u"updateReleaseTitle"_s);
    setLabelStyle(*title, panelFont(17, QFont::DemiBold), p.text());
    titleRow->addWidget(title);
    if (newest) {
        auto *pill = new QLabel(u"En güncel"_s);
        pill->setObjectName(u"updateReleaseLatest"_s);
        pill->setFont(panelFont(11.5, QFont::DemiBold));
        pill->setStyleSheet(u"color: #ffffff; background: %1; border: none; border-radius: 10px; padding: 3px 10px;"_s
                                .arg(cssColor(accent())));
        titleRow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch();
    const QString date = publicationDate(release.publishedAt);
    if (!date.isEmpty()) {
        auto *dateLabel = new QLabel(date);
        dateLabel->setObjectName(u"updateReleaseDate"_s);
        setLabelStyle(*dateLabel, panelFont(13, QFont::Normal), p.mutedText());
        titleRow->addWidget(dateLabel, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(7);
    const QFont noteFont = panelFont(noteFontSize, QFont::Normal);
    // A release without notes gets a muted line in their place, and the loop below then adds
    // nothing.
    if (release.notes.isEmpty()) {
        auto *none = new QLabel(u"Bu sürüm için not bulunmuyor."_s);
        none->setObjectName(u"updateReleaseNoNotes"_s);
        setLabelStyle(*none, noteFont, p.mutedText());
        notes->addWidget(none);
    }
    for (const QString &note : release.notes) {
        auto *noteRow = new QHBoxLayout;
        noteRow->setSpacing(6);
        // The dot gets the line height of the same font as the note and stays at the top, next to
        // the first line of a wrapped text.
        noteRow->addWidget(noteDot(QFontMetrics(noteFont).height(), p.accent()), 0, Qt::AlignTop);
        auto *text = new QLabel(note);
        text->setObjectName(u"updateReleaseNote"_s);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setLabelStyle(*text, noteFont, p.text());
        noteRow->addWidget(text, 1);
        notes->addLayout(noteRow);
    }
    column->addLayout(notes);

    if (offersRollback) {
        auto *button = outlinedButton(u"Eski Güncellemeye Dön"_s, MaterialSymbol::history, p);
        button->setObjectName(u"rollback-"_s + version);
        // The button is there but disabled while an installation is busy. The busy flag is one of
        // the inputs, so a change of it brings a new card with the other state.
        BusyControl::setEnabled(button, !busy);
        // The release is captured by value, because the reference points into releases_, which a
        // later load replaces. An empty action is allowed, and a press then does nothing.
        connect(button, &QPushButton::clicked, this, [this, release] {
            if (onRollback_)
                onRollback_(release);
        });
        auto *actions = new QHBoxLayout;
        actions->addStretch();
        actions->addWidget(button);
        column->addSpacing(2);
        column->addLayout(actions);
    }
    row->addLayout(column, 1);
    return card;
}

void UpdateNotesPage::applyPalette()
{
    const PanelPalette &p = palette_;
    // The track is the border colour made translucent, at 70% on dark and 80% on light, so it
    // stays fainter than a border.
    QColor track = p.border();
    track.setAlphaF(p.isDark() ? 0.7f : 0.8f);
    // The thumb and its track are always shown.
    setStyleSheet(u"#updateNotesPage, #updateNotesListBody { background: transparent; }"_s +
                  panelScrollBarStyleSheet(p) +
                  u"#updateNotesScrollbar:vertical { background: %1; border-radius: 5px; margin: 0 0 24px 0; }"_s.arg(
                      cssColor(track)));
    // Without this the viewport could fill itself with its own background and cover what the
    // transparent sheet is meant to let through.
    scroll_->viewport()->setAutoFillBackground(false);

    // These widgets outlive a theme change, so their icons and sheets are renewed here in place.
    // The cards are not touched directly: render replaces them if the list is showing and the dark
    // flag has changed.
    errorIcon_->setPixmap(IconFont::materialPixmap(MaterialSymbol::cloudOff, 44, p.mutedText()));
    setLabelStyle(*errorLabel_, panelFont(14, QFont::Normal), p.mutedText());
    retryButton_->setIcon(IconFont::materialIcon(MaterialSymbol::refresh, p.text()));
    retryButton_->setStyleSheet(outlinedButtonStyleSheet(p));
    render();
}

} // namespace velnora
