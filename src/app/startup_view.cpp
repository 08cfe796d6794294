/*
 * Lays out a logo above a spinner in the middle of a page, with no logic or state of its own.
 */
#include "app/startup_view.h"

#include "core/widgets/brand_logo.h"
#include "core/widgets/spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velnora {

StartupView::StartupView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupView"));
    setProperty("surface", QStringLiteral("page"));
    // A QWidget subclass doesn't paint a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which centres the content
    // vertically.
    layout->addStretch(1);
    auto *logo = brandLogoLabel(QString::fromLatin1(darkLogoResource), QSize(220, 64), this);
    logo->setObjectName(QStringLiteral("startupLogo"));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    auto *spinner = new Spinner(30, 3, QColor(), this);
    spinner->setObjectName(QStringLiteral("startupSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace velnora
