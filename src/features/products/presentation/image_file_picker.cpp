#include "features/products/presentation/image_file_picker.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtConcurrent>

#include <algorithm>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// The Turkish comment of a MIME type from the shared MIME database's own file for it; empty
// when the database has none.
QString turkishMimeComment(const QString &name)
{
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"mime/"_s + name + u".xml"_s));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"comment"
            && xml.attributes().value(QLatin1String("xml:lang")) == u"tr")
            return xml.readElementText().trimmed();
    }
    return {};
}

// Qt's own file list formats sizes and dates with the default locale, which the panel keeps
// English for its own numbers, and names types in English: this list shows them in Turkish.
// Sorting stays the file model's.
class TurkishFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column { name, size, type, modified };

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant shown = QIdentityProxyModel::data(index, role);
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == name || shown.toString().isEmpty())
            return shown;
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case size:
            return sizeText(files->size(source));
        case type:
            return typeOf(files->fileInfo(source), shown.toString());
        case modified:
            return turkish_.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return shown;
        }
    }

private:
    // Bytes below a kilobyte, then "KB", "MB", "GB" and "TB" of 1024 each with two decimals, as
    // Turkish users read sizes (not "KiB" or "kB").
    QString sizeText(qint64 bytes) const
    {
        if (bytes < 1024)
            return turkish_.formattedDataSize(bytes);
        static const QStringList units{u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
        double value = double(bytes) / 1024;
        qsizetype unit = 0;
        while (value >= 1024 && unit + 1 < units.size()) {
            value /= 1024;
            ++unit;
        }
        return turkish_.toString(value, 'f', 2) + u' ' + units.at(unit);
    }

    QString typeOf(const QFileInfo &info, const QString &english) const
    {
        if (info.isDir())
            return u"Klasör"_s;
        const QString mime = mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
        auto known = types_.constFind(mime);
        if (known == types_.cend())
            known = types_.insert(mime, turkishMimeComment(mime));
        return known->isEmpty() ? english : *known;
    }

    const QLocale turkish_{QLocale::Turkish, QLocale::Turkey};
    QMimeDatabase mimes_;
    mutable QHash<QString, QString> types_;
};

// The size, type and date columns of the detail list as wide as their shown texts and headings,
// growing as the folder's entries come in (never narrower than Qt made them). The dialog widens
// with them to show every column whole, until someone else has changed its width.
void fitDetailColumns(QFileDialog *dialog, QTreeView *details)
{
    auto *timer = new QTimer(details);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, details, [dialog, details] {
        QHeaderView *header = details->header();
        QStyleOptionViewItem option;
        option.initFrom(details);
        option.font = details->font();
        QAbstractItemModel *model = details->model();
        const QModelIndex root = details->rootIndex();
        // The widest shown entry of the column, its margins included, or its heading.
        auto need = [&](int column) {
            int widest = header->sectionSizeHint(column);
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex index = model->index(row, column, root);
                widest = std::max(widest, details->itemDelegateForIndex(index)->sizeHint(option, index).width());
            }
            return widest;
        };
        int needed = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const bool fitted = column != TurkishFileList::name;
            if (fitted && header->sectionSize(column) < need(column))
                header->resizeSection(column, need(column));
            // The last section stretches: its own need counts, not its stretched width.
            const bool last = column == header->count() - 1;
            needed += last ? need(column) : header->sectionSize(column);
        }
        if (!details->isVisible())
            return; // not laid out yet: its width says nothing
        const QVariant fittedWidth = dialog->property("velnoraFittedWidth");
        if (fittedWidth.isValid() && fittedWidth.toInt() != dialog->width())
            return; // resized by the user (or the caller): theirs from now on
        const int missing = needed - details->viewport()->width();
        if (missing > 0) {
            const QScreen *screen = dialog->screen();
            const int room = screen ? screen->availableGeometry().width() - dialog->width() : missing;
            if (room > 0)
                dialog->resize(dialog->width() + std::min(missing, room), dialog->height());
        }
        dialog->setProperty("velnoraFittedWidth", dialog->width());
    });
    auto schedule = [timer] { timer->start(); };
    QAbstractItemModel *model = details->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, timer, schedule);
    QObject::connect(model, &QAbstractItemModel::dataChanged, timer, schedule);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, timer, schedule);
    QObject::connect(model, &QAbstractItemModel::modelReset, timer, schedule);
    QObject::connect(details->header(), &QHeaderView::geometriesChanged, timer, schedule);
}

} // namespace

QString productImageFileFilter()
{
    return u"Ürün görselleri (*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)"_s;
}

QFileDialog *FileDialogImageFilePicker::createDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, QString(), QString(), productImageFileFilter());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setProxyModel(new TurkishFileList(dialog)); // used by Qt's own dialog only
    // The Turkish type names are longer than the English ones the column was sized for.
    if (auto *details = dialog->findChild<QTreeView *>(u"treeView"_s)) {
        QHeaderView *header = details->header();
        const int wanted = details->fontMetrics().horizontalAdvance(u"JPEG görüntüsü"_s) + 24;
        if (header->count() > TurkishFileList::type && header->sectionSize(TurkishFileList::type) < wanted)
            header->resizeSection(TurkishFileList::type, wanted);
        fitDetailColumns(dialog, details);
    }
    return dialog;
}

QString FileDialogImageFilePicker::pickImageFile(QWidget *parent)
{
    // The parent may go while the dialog runs, and the dialog with it.
    QPointer<QFileDialog> dialog = createDialog(parent);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

QCoro::Task<ProductImageFile> readProductImageFile(QString path)
{
    auto read = [path]() -> ProductImageFile {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = file.read(maximumProductImageBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return {};
        if (bytes.size() > maximumProductImageBytes)
            return {ProductImageFile::Outcome::tooLarge, {}};
        return {ProductImageFile::Outcome::read, std::move(bytes)};
    };
    QFuture<ProductImageFile> future = QtConcurrent::run(read);
    ProductImageFile result = co_await future;
    co_return result;
}

} // namespace velnora
