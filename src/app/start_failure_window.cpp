/*
 * Builds the fixed-size dialog that tells the user why a start ended, and turns closing it into an
 * exit status. The two factories fill a failure record with the reason, the advice and the path
 * concerned; the dialog's constructor lays these out as labels from top to bottom.
 * showStartFailure is the way in for callers: it runs the dialog in its own event loop, so it
 * works before the application's main loop has started.
 */
#include "app/start_failure_window.h"

#include "core/theme/app_theme.h"
#include "core/theme/icon_font.h"
#include "core/widgets/brand_logo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velnora {

namespace {

// Common width of the advice and path labels. With the side margins of 32 each, the dialog becomes
// 418 + 64 = 482 wide.
constexpr int textWidth = 418;

// The text is shown literally, so a path holding characters such as < or & isn't read as markup.
// The fixed width gives word wrap a definite line length, from which the label's height follows.
QLabel *plainLabel(const char *name, const QString &text, const TextStyle &style, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    AppTheme::applyTextStyle(*label, style);
    return label;
}

} // namespace

// The values follow the member order of StartFailure: reason, advice, path label, path. Reordering
// the struct would silently swap the texts, since all four are strings.
StartFailure StartFailure::dataFolderNotWritable(const QString &folder)
{
    return {QStringLiteral("VELNORA başlatılamadı: veri klasörüne yazılamıyor."),
            QStringLiteral("Klasörün yazılabilir olduğundan ve diskte boş yer kaldığından emin olun. "
                           "Sorun devam ederse destek ekibine bildirin."),
            QStringLiteral("Veri klasörü"), folder};
}

StartFailure StartFailure::firstNotAnswering(const QString &lockFile)
{
    return {QStringLiteral("VELNORA zaten açık ama yanıt vermiyor."),
            QStringLiteral("Açık olan VELNORA penceresini kapatıp yeniden deneyin; kapanmıyorsa bilgisayarı "
                           "yeniden başlatın. Sorun devam ederse destek ekibine bildirin."),
            QStringLiteral("Kilit dosyası"), lockFile};
}

StartFailureWindow::StartFailureWindow(const StartFailure &failure, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("startFailureWindow"));
    setWindowTitle(QStringLiteral("VELNORA"));
    setWindowIcon(QIcon(bundledPng(QStringLiteral(":/assets/branding/velnora_favicon_square.png"))));
    const AppTheme theme = AppTheme::light();
    // The id selector keeps this background on the dialog itself; a bare declaration would also
    // reach the child widgets.
    setStyleSheet(QStringLiteral("QDialog#startFailureWindow { background: %1; }").arg(theme.surface.name()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(0);
    // The dialog takes its size from its content and can't be resized, so a longer text makes it
    // taller.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto *logo = brandLogoLabel(QString::fromLatin1(darkLogoResource), QSize(165, 48), this);
    column->addWidget(logo, 0, Qt::AlignLeft);
    column->addSpacing(24);

    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::materialPixmap(MaterialSymbol::errorOutline, 26, theme.error));
    // The radius of 22 is half of the 44 pixel label, which makes the background a circle.
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 22px; }").arg(theme.errorContainer.name()));
    head->addWidget(icon, 0, Qt::AlignTop);
    TextStyle reasonStyle = theme.title;
    reasonStyle.pixelSize = 17;
    // The reason shares its row with the icon: 418 less 44 for the icon and 14 for the spacing
    // leaves 360, so the row ends flush with the labels below.
    head->addWidget(plainLabel("startFailureReason", failure.reason, reasonStyle, textWidth - 58, this), 0,
                    Qt::AlignVCenter);
    column->addLayout(head);
    column->addSpacing(14);

    column->addWidget(plainLabel("startFailureAdvice", failure.advice, theme.body, textWidth, this));
    column->addSpacing(18);

    TextStyle labelStyle = theme.body;
    labelStyle.color = theme.mutedText;
    labelStyle.pixelSize = 12;
    labelStyle.weight = QFont::DemiBold;
    labelStyle.lineHeight = 0;
    column->addWidget(plainLabel("startFailurePathLabel", failure.pathLabel, labelStyle, textWidth, this));
    column->addSpacing(4);
    TextStyle pathStyle = theme.body;
    pathStyle.pixelSize = 13;
    pathStyle.lineHeight = 0;
    // Selectable, so that it can be read out or copied for support.
    QLabel *path = plainLabel("startFailurePath", failure.path, pathStyle, textWidth, this);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px 10px; }")
                            .arg(theme.inputFill.name(), theme.outline.name()));
    column->addWidget(path);
    column->addSpacing(24);

    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("startFailureCloseButton"));
    close->setProperty("variant", QStringLiteral("filled"));
    close->setMinimumSize(140, 46);
    // Enter closes the dialog too.
    close->setDefault(true);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// The status is 1 whichever way the dialog is closed, because the result of exec isn't used.
int showStartFailure(const StartFailure &failure)
{
    StartFailureWindow window(failure);
    window.exec();
    return 1;
}

} // namespace velnora
