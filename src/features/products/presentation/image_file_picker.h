#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QFileDialog;
class QWidget;

namespace velnora {

// The open-file dialog through which a product image is chosen; tests replace it.
class ImageFilePicker {
public:
    virtual ~ImageFilePicker() = default;
    // The path of the chosen file, or an empty text when the dialog was cancelled.
    virtual QString pickImageFile(QWidget *parent) = 0;
};

// An open-file dialog over productImageFileFilter(), run modally; the desktop's own dialog where
// it offers one.
class FileDialogImageFilePicker : public ImageFilePicker {
public:
    QString pickImageFile(QWidget *parent) override;

    // The dialog `pickImageFile` runs, not yet shown (owned by `parent`, or the caller without
    // one). Qt's own dialog lists sizes, dates and types in Turkish, whatever the default locale.
    static QFileDialog *createDialog(QWidget *parent);
};

// "Ürün görselleri (...)": jpg, jpeg, png and webp, in lower and upper case (the file dialog
// matches case-sensitively here, and cameras write "IMG_0412.JPG").
QString productImageFileFilter();

inline constexpr qint64 maximumProductImageBytes = 4194304;

struct ProductImageFile {
    enum class Outcome { read, tooLarge, unreadable };
    Outcome outcome = Outcome::unreadable;
    QByteArray bytes; // only when read
};

// Reads the file on a worker thread, never more than one byte beyond the limit.
QCoro::Task<ProductImageFile> readProductImageFile(QString path);

} // namespace velnora
