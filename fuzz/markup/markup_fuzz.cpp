// libFuzzer target for a page as a view takes it in: its bytes decoded by their charset, cut by
// the markup pass, cleaned through libxml2's parser, then shown in a pane's browser (185 x 70),
// laid out and painted, as the window's thread does it. The cost of any of these steps counts:
// the replay form fails an input that takes too long or too much memory (ReplayMain.cpp).
// Input: one byte whose low two bits pick the reply's content type (none, UTF-8, GBK, Latin-1),
// then the page, with repetition as Repeats.h reads it, cut at the view's body cap.
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/Repeats.h"
#include "fuzz/WidgetsApplication.h"
#include "platform/page/QtWebView.h"
#include "platform/page/QtWebViewCleaner.h"
#include "platform/WebView.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    pexadu::fuzz::StartWidgetsApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const char* const kContentTypes[] = {"", "text/html; charset=utf-8", "text/html; charset=gbk",
                                                "text/html; charset=iso-8859-1"};
    const QByteArray contentType(kContentTypes[data[0] & 3]);
    const QByteArray page = pexadu::fuzz::Expanded(
        QByteArrayView(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)), pexadu::webview::kMaxPageBytes);
    const QUrl base(QStringLiteral("http://127.0.0.1/ad/"));
    const pexadu::CleanPage clean = pexadu::CleanHtml(pexadu::DecodePage(page, contentType), base);
    if (clean.pictures.size() > std::size_t(pexadu::webview::kMaxPictures) ||
        clean.styleSheets.size() > std::size_t(pexadu::webview::kMaxStyleSheets))
        std::abort();
    for (const QUrl& url : clean.pictures)
        if (!pexadu::webview::IsWebAddress(url)) std::abort();

    pexadu::PageBrowser pane;
    pane.resize(185, 70);
    pane.pageUrl = base;
    pane.showPage(clean.html);
    pane.document()->documentLayout()->documentSize();
    pane.grab();
    return 0;
}
