#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace velnora {

inline constexpr const char *darkLogoResource = ":/assets/branding/velnora_logo_dark.png";
inline constexpr const char *lightLogoResource = ":/assets/branding/velnora_logo_light.png";

// A label with a product logo fitted into `box` (aspect kept, sharp on high-density screens),
// announced to assistive technology as the image "VELNORA".
QLabel *brandLogoLabel(const QString &resource, QSize box, QWidget *parent = nullptr);

// A PNG of the application's resources, read by the built-in decoder alone: guessing the format
// would load every image plugin first, a cost the start-up pays in full.
QPixmap bundledPng(const QString &resource);

} // namespace velnora
