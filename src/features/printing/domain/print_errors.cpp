/*
 * Turns a stored exception into display text by rethrowing it, trying the two printing error types
 * before std::exception, their base, which would otherwise catch them first.
 */
#include "features/printing/domain/print_errors.h"

namespace velnora {

QString printFailureText(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined behaviour, so it gives empty text instead.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ReceiptStateError &e) {
        return e.textForm();
    } catch (const PrintServiceError &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

} // namespace velnora
