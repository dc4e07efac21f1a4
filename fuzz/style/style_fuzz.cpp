// libFuzzer target for the style reader: the input read as a style attribute's declarations and
// as a fetched style sheet, then both applied to a small page shown in a pane's browser
// (185 x 70), laid out and painted, where a length that got through unclamped costs. The replay
// form fails an input that takes too long or too much memory (ReplayMain.cpp).
// Input: the style text, with repetition as Repeats.h reads it; the declarations get at most
// what an attribute may hold, the sheet at most the view's sheet cap.
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

#include "fuzz/Repeats.h"
#include "fuzz/WidgetsApplication.h"
#include "platform/page/PageMarkup.h"
#include "platform/page/PageStyle.h"
#include "platform/page/QtWebView.h"
#include "platform/WebView.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    pexadu::fuzz::StartWidgetsApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = pexadu::fuzz::Expanded(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                                                   pexadu::webview::kMaxStyleSheetBytes);
    const QString declarations =
        pexadu::CleanDeclarations(QString::fromUtf8(text.left(pexadu::webview::kMaxAttributeBytes)));
    const QString sheet = pexadu::CleanStyleSheet(pexadu::DecodePage(text, {}));

    const QUrl base(QStringLiteral("http://127.0.0.1/ad/"));
    const QUrl sheetUrl(QStringLiteral("http://127.0.0.1/ad/ad.css"));
    const QString style = declarations.toHtmlEscaped();
    const QString page =
        QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body>"
                       "<table class=\"ad\" id=\"top\"><tr><td style=\"%2\">AD</td><th class=\"x\">new</th></tr>"
                       "</table><div style=\"%2\"><p class=\"x\">Play <b>now</b> <span id=\"y\">here</span></p>"
                       "<ul><li style=\"%2\">one</li></ul><font size=\"2\">two</font></div></body></html>")
            .arg(sheetUrl.toString(), style);
    pexadu::PageBrowser pane;
    pane.resize(185, 70);
    pane.pageUrl = base;
    pane.store[sheetUrl] = QVariant(sheet);
    pane.document()->addResource(QTextDocument::StyleSheetResource, sheetUrl, QVariant(sheet));
    pane.showPage(page);
    pane.document()->documentLayout()->documentSize();
    pane.grab();
    return 0;
}
