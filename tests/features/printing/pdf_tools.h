/*
 * Runs the poppler command-line programs on a PDF and turns their output into values a test can
 * compare. Documents held in memory are first written to a temporary folder, which is deleted when
 * the function returns. All programs go through one helper that waits for the end and hands back
 * the standard output. The poppler tools must be on the PATH; without them the results come back
 * as not ok or empty.
 */
#pragma once

// Looks at PDF documents with the poppler tools, as a person checking a receipt would.

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velnora::test {

// `ok` is set last, so while it is false the other fields may still hold their defaults.
struct PdfFacts {
    bool ok = false;
    int pages = 0;
    double width = 0;   // points
    double height = 0;  // points
    QString fonts;      // pdffonts listing
    QString text;       // pdftotext output
};

inline QString runTool(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    // A program that does not start, runs past 60 seconds, crashes or returns a non-zero code
    // counts as failed. The output read so far is returned all the same.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline PdfFacts inspectPdfFile(const QString &path)
{
    PdfFacts facts;
    bool ok = false;
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), path}, &ok);
    if (!ok)
        return facts;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    const QRegularExpressionMatch box = QRegularExpression(
        QStringLiteral("MediaBox:\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)")).match(info);
    if (!pages.hasMatch() || !box.hasMatch())
        return facts;
    facts.pages = pages.captured(1).toInt();
    // The box gives two corners, not a size: "0 0 226.77 600" is 226.77 wide and 600 high, and a
    // shifted origin is subtracted.
    facts.width = box.captured(3).toDouble() - box.captured(1).toDouble();
    facts.height = box.captured(4).toDouble() - box.captured(2).toDouble();
    facts.fonts = runTool(QStringLiteral("pdffonts"), {path});
    facts.text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                       QStringLiteral("-")});
    facts.ok = true;
    return facts;
}

inline PdfFacts inspectPdf(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    return inspectPdfFile(path);
}

// Every font of the listing is embedded (the "emb" column says yes).
inline bool allFontsEmbedded(const QString &pdffonts, int *count = nullptr)
{
    const QStringList lines = pdffonts.split(u'\n', Qt::SkipEmptyParts);
    int fonts = 0;
    for (qsizetype i = 2; i < lines.size(); ++i) { // two header lines
        const QStringList columns = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // name type [encoding...] emb sub uni object ID: "yes/no" columns from the right
        if (columns.size() < 7)
            return false;
        // Counted from the right because type and encoding may contain spaces. With eight columns,
        // "name type encoding yes yes yes 7 0", index 8 - 5 = 3 is "emb".
        const QString emb = columns.at(columns.size() - 5);
        if (emb != QLatin1String("yes"))
            return false;
        ++fonts;
    }
    if (count)
        *count = fonts;
    // A document without fonts does not pass, so a page of mere outlines is not taken for embedded
    // text.
    return fonts > 0;
}

// Renders the first page to `pngPath` (without its extension, as pdftoppm wants it) at `dpi`.
inline bool renderPng(const QByteArray &bytes, const QString &pngPathWithoutSuffix, int dpi = 200)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    file.close();
    bool ok = false;
    // With -singlefile the tool adds ".png" but no page number, so the caller knows the file name.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-singlefile"), path, pngPathWithoutSuffix},
            &ok);
    return ok;
}

inline QString testOutputFolder()
{
    QString folder = qEnvironmentVariable("VELNORA_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("velnora-test-output"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace velnora::test
