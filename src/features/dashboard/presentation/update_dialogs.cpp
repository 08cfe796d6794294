/*
 * Builds the update, rollback and progress dialogs as cards inside a ModalOverlay. The two prompts
 * fill a PromptContent, which makePromptCard turns into widgets and openPrompt wires up, so that
 * confirming finishes the overlay with true and declining with false. The progress card instead
 * listens to the update controller and rewrites its heading, line and bar on each change. The open
 * functions return the overlay at once, while the show functions wrap it in a task that can be
 * awaited. Buttons get their look from the card's style sheet through the "role" property and are
 * found again by object name.
 */
#include "features/dashboard/presentation/update_dialogs.h"

#include "core/theme/icon_font.h"
#include "core/update/update_controller.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/progress_line.h"
#include "core/theme/panel_palette.h"
#include "core/theme/panel_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t systemUpdateSymbol = 0xe62a;
constexpr char32_t downloadSymbol = 0xe2c4;
constexpr char32_t openInNewSymbol = 0xe89e;
constexpr char32_t restoreSymbol = 0xe8b3;
constexpr int promptWidth = 430;
constexpr int buttonHeight = 46;

QColor accent()
{
    return QColor::fromRgba(updateAccentBlue);
}

QColor titleColor(const PanelPalette &palette)
{
    return palette.isDark() ? QColor(Qt::white) : palette.text();
}

// Dark cards use white for title and body alike; only light ones tell them apart, with the normal
// text colour for titles and the muted one here.
QColor bodyColor(const PanelPalette &palette)
{
    return palette.isDark() ? QColor(Qt::white) : palette.mutedText();
}

// The dialog's look: surface colour, rounded, with a soft shadow; buttons by their role.
void styleCard(QFrame &card, const QString &name, int width, const PanelPalette &palette)
{
    // The object name has to equal the name put into the sheet below, because the QFrame#%1 rule
    // is what limits the background and the 18 pixel corners to the card itself and keeps them off
    // nested frames such as the notes box.
    card.setObjectName(name);
    card.setFixedWidth(width);
    // All eight markers are filled by one arg call, so text inserted for one is not searched for
    // another. They need not appear in order: %8, the border of the confirm button, comes before
    // %4. The hover fill is the accent made darker by a factor of 1.2.
    card.setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 18px; }"
                       u"QLabel { background: transparent; }"
                       u"QPushButton { font-size: 14px; font-weight: 600; border-radius: 10px; padding: 0 18px; }"
                       u"QPushButton[role=\"confirm\"] { background: %3; color: white; border: %8; }"
                       u"QPushButton[role=\"confirm\"]:hover { background: %4; }"
                       u"QPushButton[role=\"decline\"] { background: transparent; color: %5; border: 1px solid %6; }"
                       u"QPushButton[role=\"decline\"]:hover { background: %7; }"_s.arg(
                           name, cssColor(palette.surface()), cssColor(accent()), cssColor(accent().darker(120)),
                           cssColor(titleColor(palette)), cssColor(controlEdge(palette)), cssColor(palette.hover()),
                           darkFillBorder(palette)));
    applyDialogCardShadow(&card);
}

QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // release notes come from the server
    label->setWordWrap(true);
    // The label gets its own style sheet here, which carries the text colour, so callers choose
    // colours through this argument and not through the card's sheet.
    setLabelStyle(*label, font, color);
    return label;
}

// The role must be "confirm" or "decline" for the card's sheet to colour the button. It is set
// before the button is first shown, so the property selectors match when the style is first
// applied.
QPushButton *makeButton(const QString &name, const char *role, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("role", QString::fromLatin1(role));
    button->setFixedHeight(buttonHeight);
    button->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a push button is auto-default, and pressing Enter could then trigger it
    // without being chosen; this turns that off.
    button->setAutoDefault(false);
    return button;
}

// Everything in which the two prompts differ. The name doubles as the card's style sheet id, and
// confirmName is the key by which openPrompt finds the confirm button, so neither may be left
// empty.
struct PromptContent {
    QString name;
    char32_t symbol = 0;
    QString title;
    QString text;
    QStringList notes;
    std::optional<QString> declineText; // none: no first button
    QString confirmName;
    char32_t confirmSymbol = 0;
    QString confirmText;
};

// The two prompts share one shape: icon, title, text, the notes, then the buttons one below the other.
QFrame *makePromptCard(const PromptContent &content, const PanelPalette &palette)
{
    // The card starts without a parent because the overlay that will hold it is created only
    // afterwards, in openPrompt.
    auto *card = new QFrame;
    styleCard(*card, content.name, promptWidth, palette);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 24);
    // Layout spacing is zero so that the addSpacing calls alone set the gaps, and parts left out,
    // such as the notes or the decline button, take their own gap with them.
    layout->setSpacing(0);

    auto *icon = new QLabel(card);
    icon->setPixmap(IconFont::materialPixmap(content.symbol, 36, accent()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(14);

    QLabel *title = makeLabel(content.title, panelFont(19, QFont::DemiBold), titleColor(palette), card);
    title->setObjectName(u"updateDialogTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(10);

    // 13.5 is a fractional size, so panelFont expresses it in points; the 19 of the title stays in
    // pixels.
    QLabel *text = makeLabel(content.text, panelFont(13.5, QFont::Normal), bodyColor(palette), card);
    text->setObjectName(u"updateDialogText"_s);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);

    if (!content.notes.isEmpty()) {
        layout->addSpacing(18);
        auto *notes = new QFrame(card);
        notes->setObjectName(u"updateDialogNotes"_s);
        QColor tint = accent();
        // The notes box is a thin wash of the accent over the card: 40 of 255 is about 16% in the
        // dark theme, 14 of 255 about 5% in the light one.
        tint.setAlpha(palette.isDark() ? 40 : 14);
        notes->setStyleSheet(u"QFrame#updateDialogNotes { background: %1; border-radius: 10px; }"_s.arg(cssColor(tint)));
        auto *notesLayout = new QVBoxLayout(notes);
        notesLayout->setContentsMargins(16, 14, 16, 14);
        notesLayout->setSpacing(7);
        QLabel *heading = makeLabel(u"Bu sürümde"_s, panelFont(13.5, QFont::DemiBold), titleColor(palette), notes);
        heading->setObjectName(u"updateDialogNotesHeading"_s);
        notesLayout->addWidget(heading);
        for (const QString &note : content.notes) {
            auto *row = new QHBoxLayout;
            row->setSpacing(4);
            // The dot is given the line height of the note's font and is aligned to the top, so it
            // stays beside the first line when a note wraps. The font here must match that of the
            // label below.
            row->addWidget(noteDot(QFontMetrics(panelFont(13, QFont::Normal)).height(), accent(), notes), 0,
                           Qt::AlignTop);
            QLabel *line = makeLabel(note, panelFont(13, QFont::Normal), bodyColor(palette), notes);
            line->setObjectName(u"updateDialogNote"_s);
            line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Stretch 1 gives the text all the width the dot leaves, which is also the width it
            // wraps at.
            row->addWidget(line, 1);
            notesLayout->addLayout(row);
        }
        layout->addWidget(notes);
    }

    layout->addSpacing(24);
    // An absent text means no decline button at all, which openPrompt tolerates; an empty but
    // present string would still create one.
    if (content.declineText) {
        QPushButton *decline = makeButton(u"declineButton"_s, "decline", *content.declineText, card);
        layout->addWidget(decline);
        layout->addSpacing(10);
    }
    QPushButton *confirm = makeButton(content.confirmName, "confirm", content.confirmText, card);
    confirm->setIcon(IconFont::materialIcon(content.confirmSymbol, Qt::white));
    confirm->setIconSize(QSize(20, 20));
    layout->addWidget(confirm);
    return card;
}

// Opens a prompt with its buttons answering false and true.
ModalOverlay *openPrompt(QWidget *context, const PromptContent &content, bool dark, bool dismissible)
{
    QFrame *card = makePromptCard(content, PanelPalette(dark));
    auto *overlay = new ModalOverlay(context, card, dismissible);
    // The lookup gives null when the prompt has no decline text, and then nothing is connected.
    if (auto *decline = card->findChild<QPushButton *>(u"declineButton"_s))
        QObject::connect(decline, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    // No null test is needed, since makePromptCard creates the confirm button in every case and
    // under this very name. The overlay is the context object, so the connection ends with it and
    // the lambda cannot run on a deleted overlay.
    QObject::connect(card->findChild<QPushButton *>(content.confirmName), &QPushButton::clicked, overlay,
                     [overlay] { overlay->finish(true); });
    return overlay;
}

} // namespace

// --- progress ---------------------------------------------------------------------------

UpdateProgressCard::UpdateProgressCard(UpdateController &controller, bool dark, bool rollback, QWidget *parent)
    : QFrame(parent), controller_(&controller), rollback_(rollback)
{
    // The palette is only needed while the card is being built: the colours are copied into fonts,
    // sheets and pixmaps here, so an open dialog keeps the theme it was opened with.
    const PanelPalette palette(dark);
    styleCard(*this, u"updateProgressDialog"_s, cardWidth, palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 24);
    layout->setSpacing(0);

    // The logo contrasts with the card, hence the light artwork on the dark theme and the dark
    // artwork on the light one.
    QLabel *logo = brandLogoLabel(QString::fromLatin1(dark ? lightLogoResource : darkLogoResource), QSize(205, 58), this);
    logo->setObjectName(u"updateProgressLogo"_s);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    // Heading and line start empty and get their first texts from refresh at the end of the
    // constructor.
    heading_ = makeLabel(QString(), panelFont(18, QFont::DemiBold), titleColor(palette), this);
    heading_->setObjectName(u"updateProgressHeading"_s);
    heading_->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading_);
    layout->addSpacing(8);

    line_ = makeLabel(QString(), panelFont(13.5, QFont::Normal), bodyColor(palette), this);
    line_->setObjectName(u"updateProgressText"_s);
    line_->setAlignment(Qt::AlignCenter);
    layout->addWidget(line_);
    layout->addSpacing(18);

    bar_ = new ProgressLine(8, this);
    bar_->setObjectName(u"updateProgressBar"_s);
    QColor track = accent();
    // The unfilled part of the bar is the accent at low opacity, stronger on dark (60 of 255) than
    // on light (28 of 255).
    track.setAlpha(dark ? 60 : 28);
    bar_->setColors(accent(), track);
    bar_->setCornerRadius(4);
    layout->addWidget(bar_);
    layout->addSpacing(18);

    QLabel *footnote =
        makeLabel(u"Lütfen uygulamayı veya bilgisayarınızı kapatmayın."_s, panelFont(12, QFont::Normal),
                  bodyColor(palette), this);
    footnote->setObjectName(u"updateProgressFootnote"_s);
    footnote->setAlignment(Qt::AlignCenter);
    layout->addWidget(footnote);

    // The signal only tells of later changes, so the present state is fetched by one direct call.
    // Both must come after heading_, line_ and bar_ are created, because refresh uses them without
    // null tests.
    connect(&controller, &UpdateController::changed, this, &UpdateProgressCard::refresh);
    refresh();
}

int UpdateProgressCard::percentFor(double progress)
{
    // The value is expected as a fraction and is not clamped. 0.125 gives 12.5 and so 13, and
    // 0.996 already reads 100 although the download has not reached its end.
    return int(std::lround(progress * 100));
}

QString UpdateProgressCard::headingFor(UpdateStatus status, bool rollback)
{
    // Only installing has wording of its own; any other status falls through to the download
    // heading, so the card has a text even before a download starts.
    if (status == UpdateStatus::installing)
        return rollback ? u"Geri dönüş hazırlanıyor"_s : u"Kurulum hazırlanıyor"_s;
    return rollback ? u"Eski sürüm indiriliyor"_s : u"Güncelleme indiriliyor"_s;
}

QString UpdateProgressCard::lineFor(UpdateStatus status, bool rollback, double progress)
{
    if (status == UpdateStatus::installing) {
        return rollback ? u"VELNORA birazdan kapanacak ve seçilen sürüm kurulacak."_s
                        : u"VELNORA birazdan kapanacak ve güncellenmiş olarak yeniden açılacak."_s;
    }
    // Turkish puts the sign before the number: a progress of 0.42 reads "%42 tamamlandı". The
    // progress is ignored while installing, where no figure is shown.
    return u"%"_s + QString::number(percentFor(progress)) + u" tamamlandı"_s;
}

QString UpdateProgressCard::heading() const
{
    return heading_->text();
}

QString UpdateProgressCard::line() const
{
    return line_->text();
}

void UpdateProgressCard::resizeEvent(QResizeEvent *event)
{
    // The height of wrapped text depends on its width, so the reserved room has to be measured
    // again after each resize.
    QFrame::resizeEvent(event);
    reserveLineRoom();
}

void UpdateProgressCard::reserveLineRoom()
{
    // The line keeps the room of the taller of its texts (the install's wraps to two lines), so
    // the card, centred in its window, does not move when the text changes.
    const int width = line_->width();
    // Without a width there is nothing to wrap against, so measuring waits for a later resize.
    if (width <= 0)
        return;
    const QString shown = line_->text();
    int tallest = 0;
    // The label itself is used for measuring, by giving it each text in turn, so its font and
    // wrapping count exactly. Progress 1.0 yields "%100 tamamlandı", the longest of the
    // percentages from 0 to 100. The text that was showing is put back afterwards.
    for (const UpdateStatus status : {UpdateStatus::downloading, UpdateStatus::installing}) {
        line_->setText(lineFor(status, rollback_, 1.0));
        tallest = std::max(tallest, line_->heightForWidth(width));
    }
    line_->setText(shown);
    // A new minimum height makes the layout run again and may resize the card, which leads back
    // here. At an unchanged width the second pass finds the same height and stops.
    if (line_->minimumHeight() != tallest)
        line_->setMinimumHeight(tallest);
}

void UpdateProgressCard::refresh()
{
    // The QPointer turns null when the controller is destroyed; the card then keeps its last
    // texts.
    if (!controller_)
        return;
    const UpdateStatus status = controller_->status();
    const double progress = controller_->progress();
    heading_->setText(headingFor(status, rollback_));
    line_->setText(lineFor(status, rollback_, progress));
    // The status chooses the bar's mode as well as the texts, so a change back from installing to
    // another status gives the bar a value again.
    if (status == UpdateStatus::installing)
        bar_->setBusy(); // runs without a value
    else
        bar_->setValue(progress);
}

// --- opening ----------------------------------------------------------------------------

ModalOverlay *openUpdatePrompt(QWidget *context, bool dark, const UpdateInfo &release)
{
    // Store delivery changes only the confirm button, its icon and its text; the rest of the
    // prompt is the same for both ways of delivery.
    const bool store = release.delivery == UpdateDelivery::appStore;
    PromptContent content;
    content.name = u"updatePrompt"_s;
    content.symbol = systemUpdateSymbol;
    content.title = u"VELNORA "_s + release.displayVersion() + u" hazır"_s;
    content.text = u"Güncelleme indirildikten sonra VELNORA kapanacak, kurulacak ve otomatik olarak yeniden "
                   u"açılacaktır."_s;
    content.notes = release.notes;
    // A mandatory release loses both ways out: there is no decline button here, and the overlay
    // below is opened as not dismissible. Keep the two in step, or the prompt could still be left
    // unanswered.
    if (!release.mandatory)
        content.declineText = u"Daha Sonra"_s;
    content.confirmName = u"confirmUpdateButton"_s;
    content.confirmSymbol = store ? openInNewSymbol : downloadSymbol;
    content.confirmText = store ? u"App Store’da Güncelle"_s : u"Şimdi Güncelle"_s;
    return openPrompt(context, content, dark, !release.mandatory);
}

ModalOverlay *openRollbackPrompt(QWidget *context, bool dark, const UpdateInfo &release)
{
    // The notes stay empty, so makePromptCard leaves out the notes box. Unlike the update prompt,
    // this one can be declined and dismissed whatever the release says.
    PromptContent content;
    content.name = u"rollbackPrompt"_s;
    content.symbol = restoreSymbol;
    content.title = u"VELNORA "_s + release.displayVersion() + u" sürümüne dönülsün mü?"_s;
    content.text = u"Seçilen sürüm güvenli paket doğrulamasından sonra kurulacak. VELNORA kapanıp otomatik olarak "
                   u"yeniden açılacaktır. Daha sonra sol menüden güncel sürüme tekrar geçebilirsiniz."_s;
    content.declineText = u"Vazgeç"_s;
    content.confirmName = u"confirmRollbackButton"_s;
    content.confirmSymbol = MaterialSymbol::history;
    content.confirmText = u"Eski Sürüme Dön"_s;
    return openPrompt(context, content, dark, true);
}

ModalOverlay *openUpdateProgress(QWidget *context, UpdateController &controller, bool dark, bool rollback)
{
    // The final false makes the overlay not dismissible, and the card has no buttons, so closing
    // it is left to code that holds the overlay.
    return new ModalOverlay(context, new UpdateProgressCard(controller, dark, rollback), false);
}

QCoro::Task<std::optional<bool>> showUpdatePrompt(QWidget *context, bool dark, UpdateInfo release)
{
    // This is a plain function, not a coroutine: the prompt is already open when the task is
    // returned, and the release is read only while the prompt is being built.
    return ModalOverlay::answer(openUpdatePrompt(context, dark, release));
}

QCoro::Task<std::optional<bool>> showRollbackPrompt(QWidget *context, bool dark, UpdateInfo release)
{
    return ModalOverlay::answer(openRollbackPrompt(context, dark, release));
}

QCoro::Task<void> showUpdateProgress(QWidget *context, UpdateController &controller, bool dark, bool rollback)
{
    // This one is a coroutine because it drops the answer and yields nothing. The QPointer keeps a
    // guarded reference to the overlay across the wait instead of a raw one that could dangle.
    QPointer<ModalOverlay> overlay(openUpdateProgress(context, controller, dark, rollback));
    co_await ModalOverlay::answer(overlay);
}

} // namespace velnora
