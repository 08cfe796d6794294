#include "features/products/presentation/image_file_picker.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QtConcurrent>

namespace velnora {

using namespace Qt::StringLiterals;

QString productImageFileFilter()
{
    return u"Ürün görselleri (*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)"_s;
}

QString FileDialogImageFilePicker::pickImageFile(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), productImageFileFilter());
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
