#pragma once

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

} // namespace velnora
