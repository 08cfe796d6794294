#pragma once

#include "features/integrations/domain/integration_record.h"

#include <QColor>
#include <QList>
#include <QString>

namespace velnora {

// The platforms the integrations page knows, in its order.
enum class IntegrationPlatform { trendyol, yemeksepeti, getir, masaQr };

struct IntegrationPlatformInfo {
    IntegrationPlatform value;
    QString valueName;  // "trendyol", "yemeksepeti", "getir", "masaQr"
    QString code;       // sent to the server
    QString displayName;
    QString fallbackText;
    QString logoFile;
    QString identifierCaption;
    QString nameCaption;
    QColor color;
};

const IntegrationPlatformInfo &integrationPlatformInfo(IntegrationPlatform platform);
const QList<IntegrationPlatform> &integrationPlatforms();
// "trendyol", "yemeksepeti" and "getir" give their platform; every other code gives masaQr.
IntegrationPlatform integrationPlatformOf(const QString &code);

// "Henüz test edilmedi" for an empty or all-zero time, day.month.year hours:minutes as written
// for a parsable one, the text unchanged otherwise.
QString displayIntegrationDate(const QString &text);

// One card's data.
struct IntegrationItem {
    int id = 0;
    IntegrationPlatform platform = IntegrationPlatform::masaQr;
    QString platformCode; // the record's own code, sent back on an update
    QString restaurantName;
    bool isActive = false;
    bool isConnected = false;
    bool isPending = false;
    QString lastCheckText;
    QString externalIdLabel;
    QString externalId;
    QString chainCode;

    static IntegrationItem fromRecord(const IntegrationRecord &record);

    QString statusLine() const;
    QString badgeText() const;
    QColor badgeColor() const;
    // Caption and value of each meta card, in order.
    QList<std::pair<QString, QString>> metaItems() const;
};

// What the editor returns, each text trimmed.
struct IntegrationDraft {
    IntegrationPlatform platform = IntegrationPlatform::trendyol;
    QString restaurantName;
    QString externalId;
    QString apiKey;
    QString apiSecret;
    QString restaurantSecret;

    // Whether "Kaydet" may close the editor: name and identifier filled and, for a new
    // integration, the platform's secrets.
    bool isComplete(bool creating) const;
    // The request body: `platformCode` (the edited record's own code; empty: the platform's), the
    // identifier under the platform's key and only the platform's own secrets.
    IntegrationInput toInput(const QString &platformCode = {}) const;
};

} // namespace velnora
