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
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtConcurrent>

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
            return turkish_.formattedDataSize(files->size(source));
        case type:
            return typeOf(files->fileInfo(source), shown.toString());
        case modified:
            return turkish_.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return shown;
        }
    }

private:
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
