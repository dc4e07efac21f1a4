// The page cleaner of the page views: pages that end inside a tag, styles whose lengths no pane
// can show (inline and in a fetched sheet, laid out in a real page browser), and the cut of a
// page's markup before libxml2's parser sees it (what is cut, and where). Its own main() makes
// the widget application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>

#include "PageServer.h"
#include "platform/page/PageMarkup.h"
#include "platform/page/PageStyle.h"
#include "platform/page/QtWebView.h"
#include "platform/page/QtWebViewCleaner.h"

namespace pexadu {
namespace {

constexpr int kLimitMs = 60000;

QByteArray Repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

// A page that ends in the middle of its markup leaves elements open when the parser stops; they
// are closed with names that outlive the parser (the build runs under AddressSanitizer, which
// fails a read of the parser's freed names).
TEST(PageCleaner, APageEndingInsideATagHasItsOpenElementsClosed)
{
    const struct {
        const char* page;
        const char* clean;
    } cases[] = {
        {"<p><", "<html><head></head><body><p>&lt;</p></body></html>"},
        {"<div><span><", "<html><head></head><body><div><span>&lt;</span></div></body></html>"},
        {"<table><tr><td><b><", "<html><head></head><body><table><tr><td><b>&lt;</b></td></tr></table></body></html>"},
        {"<ul><li><i><", "<html><head></head><body><ul><li><i>&lt;</i></li></ul></body></html>"},
        {"<p>&", "<html><head></head><body><p></p></body></html>"},
        {"<table><tr><td>&", "<html><head></head><body><table><tr><td></td></tr></table></body></html>"},
        {"<p><!", "<html><head></head><body><p></p></body></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(CleanHtml(QString::fromUtf8(c.page), QUrl("http://127.0.0.1/")).html.toStdString(), c.clean);
    }
}

TEST(PageStyle, InlineDeclarationsKeepTheBannerPropertiesWithLengthsClamped)
{
    const struct {
        const char* style;
        const char* kept;
    } cases[] = {
        {"padding:40000000px", "padding: 512px"},
        {"padding: 4px 40000000px 0 2px", "padding: 4px 512px 0px 2px"},
        {"width: 99999999999999999999px; height: 150%", "width: 512px; height: 100%"},
        {"font-size: 1000pt", "font-size: 384pt"},
        {"margin: 100em auto", "margin: 32em auto"},
        {"padding:40000000ex", "padding: 32ex"},
        {"margin-left: -20px", "margin-left: 0px"},
        {"padding: 10", "padding: 10px"},
        {"border: 40000000px solid #cc0000", "border: 512px solid #cc0000"},
        {"border-top-width: 9999px; border-collapse: collapse", "border-top-width: 512px; border-collapse: collapse"},
        {"COLOR: Red; Font-Weight: bold !important; text-decoration: underline", "color: Red; font-weight: bold; text-decoration: underline"},
        {"font-family: 'Arial', 宋体, sans-serif; font-style: italic", "font-family: 'Arial', 宋体, sans-serif; font-style: italic"},
        {"background-color: rgb(255, 0, 0); background: #fff", "background-color: rgb(255, 0, 0); background: #fff"},
        {"text-align: center; vertical-align: middle", "text-align: center; vertical-align: middle"},
        // Dropped: properties no banner needs, pictures, escapes, script, what does not read.
        {"line-height: 40000000px; position: absolute; color: blue", "color: blue"},
        {"background: url(http://127.0.0.1/a.png)", ""},
        {"background: #fff url(a.png) no-repeat", ""},
        {"color: expression(alert(1))", ""},
        {"font-family: \\61rial", ""},
        {"padding: 4 px", ""},
        {"padding: 1e9px", ""},
        {"padding: 4px !default", ""},
        {"color", ""},
        {"width: 10px 20px", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(CleanDeclarations(QString::fromUtf8(c.style)).toStdString(), c.kept);
    }
}

TEST(PageStyle, AFetchedSheetKeepsPlainRulesAndDropsWhatDoesNotParse)
{
    const struct {
        const char* sheet;
        const char* kept;
    } cases[] = {
        {"td{padding:40000000px}", "td { padding: 512px }\n"},
        {"th, TD { padding: 40000000px; color: red }", "th, td { padding: 512px; color: red }\n"},
        {"@import url(other.css); p { color: red }", "p { color: red }\n"},
        {"@media screen { td { padding: 4px } } p { color: red }", "p { color: red }\n"},
        {"a:hover { color: red } p { color: blue }", "p { color: blue }\n"},
        {"p[title] { color: red } p { color: blue }", "p { color: blue }\n"},
        {"p { color: red; { b { } } } b { color: blue }", "b { color: blue }\n"},
        {"/* td { padding: 1px } */ div > p.x, #top * { margin: 2px }", "div > p.x, #top * { margin: 2px }\n"},
        {"<!-- p { color: red } -->", "p { color: red }\n"},
        {"p { content: \"}\"; color: red }", "p { color: red }\n"},
        {"p { color: red", "p { color: red }\n"},
        {"td { line-height: 9999px } } ; b { font-weight: bold }", "b { font-weight: bold }\n"},
        {"p { background: url(a.png) }", ""},
        // At most 16 selectors in one rule.
        {"h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16 { color: red } "
         "h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17 { color: blue }",
         "h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16 { color: red }\n"},
        {"p { color: red } /* never closed", "p { color: red }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(CleanStyleSheet(QString::fromUtf8(c.sheet)).toStdString(), c.kept);
    }
}

TEST(PageStyle, ASheetKeepsAtMost256Rules)
{
    const QString sheet = QString::fromLatin1(Repeat("p { color: red }\n", 300));
    EXPECT_EQ(CleanStyleSheet(sheet).count(u'\n'), 256);
}

// What the parser gets of the shapes its work grows with the square of, each at about the body
// cap of 1 MiB, and of ordinary markup.
TEST(PageMarkup, ATagKeepsItsFirst16Attributes)
{
    QByteArray tag = "<p";
    for (int k = 0; k < 200000; ++k) tag += " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + '"';
    EXPECT_EQ(BoundMarkup(tag + ">x</p>").toStdString(),
              "<p a0=\"0\" a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" a10=\"10\" "
              "a11=\"11\" a12=\"12\" a13=\"13\" a14=\"14\" a15=\"15\">x</p>");

    QByteArray picture = "<img src=\"ad.gif\"";
    for (int k = 0; k < 150000; ++k) picture += " b" + QByteArray::number(k);
    EXPECT_EQ(BoundMarkup(picture + ">").toStdString(),
              "<img src=\"ad.gif\" b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 b10 b11 b12 b13 b14>");

    // Malformed names and overlong values are dropped without taking a place.
    EXPECT_EQ(BoundMarkup("<img 9a=1 \"x\"=2 src='a.gif' alt=\"" + QByteArray(3000, 'y') + "\" title='say \"hi\"'>")
                  .toStdString(),
              "<img src=\"a.gif\" title=\"say &quot;hi&quot;\">");
}

TEST(PageMarkup, AtMost64ElementsAreOpenAndEndTagsThatCloseNothingAreDropped)
{
    EXPECT_EQ(BoundMarkup(Repeat("<b>", 150000) + Repeat("</i>", 150000)), Repeat("<b>", 64));
    EXPECT_EQ(BoundMarkup(Repeat("<div>", 100000) + Repeat("</span>", 100000)), Repeat("<div>", 64));
    EXPECT_EQ(BoundMarkup(Repeat("<b>", 100) + "x" + Repeat("</b>", 100)), Repeat("<b>", 64) + "x" + Repeat("</b>", 64));
    // The parser refuses an end tag across an open division; so is it dropped here.
    EXPECT_EQ(BoundMarkup("<b><div></b>x</div>y</b>").toStdString(), "<b><div>x</div>y</b>");
    // Elements that old pages leave unclosed are closed by the next of their kind, as the
    // parser closes them, and empty elements never stay open: none of these reaches the cut.
    const QByteArray rows = "<table>" + Repeat("<tr><td>x<td><b>y</b>", 100) + "</table>";
    EXPECT_EQ(BoundMarkup(rows), rows);
    const QByteArray paragraphs = Repeat("<p>a<b>b<p><img src=\"x\"><br>", 100) + "<ul>" + Repeat("<li>z", 100) + "</ul>";
    EXPECT_EQ(BoundMarkup(paragraphs), paragraphs);
}

TEST(PageMarkup, ThePageIsCutAfter2048TagsHandedOn8192TagsReadOr64KiB)
{
    EXPECT_EQ(BoundMarkup(Repeat("<br>", 3000)), Repeat("<br>", 2048));
    EXPECT_EQ(BoundMarkup(Repeat("<p>x</p>", 3000)), Repeat("<p>x</p>", 1024));
    EXPECT_EQ(BoundMarkup(Repeat("</i>", 8191) + "<p>x</p>").toStdString(), "<p>x");
    EXPECT_EQ(BoundMarkup(Repeat("<!-- -->", 8192) + "<p>x</p>").toStdString(), "");
    EXPECT_EQ(BoundMarkup(Repeat("<div>", 8100) + "<p>x</p>"), Repeat("<div>", 64) + "x");
    const QByteArray text = Repeat("Plain words. ", 80000);
    EXPECT_EQ(BoundMarkup(text), text.left(65536));
    // A character is never cut in two: 21,845 of 3 bytes.
    EXPECT_EQ(BoundMarkup(Repeat("中", 100000)).size(), 65535);
    EXPECT_EQ(BoundMarkup("<p>" + Repeat("x", 70000)).size(), 65536);
}

TEST(PageMarkup, OrdinaryMarkupIsHandedOnAndTheRestIsWrittenPlainly)
{
    const struct {
        const char* page;
        const char* handed;
    } cases[] = {
        {"<html><body bgcolor=\"#ffffff\"><center><img src=\"ad.gif\" width=\"185\" height=\"35\"></center></body></html>",
         "<html><body bgcolor=\"#ffffff\"><center><img src=\"ad.gif\" width=\"185\" height=\"35\"></center></body></html>"},
        {"<TABLE Border=1><TR><TD NoWrap>a</TD></TR></TABLE>", "<table border=\"1\"><tr><td nowrap>a</td></tr></table>"},
        {"<p>1 < 2 && 3 > 2</p>", "<p>1 &lt; 2 && 3 > 2</p>"},
        {"<!DOCTYPE html><!-- <b> --><?xml x?><p>a</p>", "<p>a</p>"},
        {"<p>a<script>if (a<b) x = '</p>';</script>b<style>p { color: red }</STYLE>c</p>", "<p>abc</p>"},
        {"<p>a<script>never closed</p>", "<p>a"},
        {"<p>a<img src=\"never closed>b", "<p>a"},
        {"<p>a<img src=x", "<p>a"},
        {"<p>a<!-- never closed", "<p>a"},
        {"<br/><div/>x", "<br/><div/>x"},
        {"<p>a</ p></3>b", "<p>a&lt;/ p>&lt;/3>b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(BoundMarkup(c.page).toStdString(), c.handed);
    }
    EXPECT_EQ(BoundMarkup(QByteArray("<p>a\0b</p>", 10)).toStdString(), "<p>ab</p>");
}

// The cell of a laid-out page: its table's first cell, or nothing.
QTextTableCellFormat FirstCell(QTextDocument& document, int row)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame); table && table->rows() > row)
            return table->cellAt(row, 0).format().toTableCellFormat();
    return {};
}

struct LaidOutPage : ::testing::Test {
    PageServer server;
    QtWebViews views;
    QtWebView& view = *static_cast<QtWebView*>(views.view(1));
    bool completed = false;

    void serve(const char* name, const QByteArray& bytes)
    {
        QFile file(server.folder.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Shows the page in a pane's size, lays it out and paints it; true when it completed and the
    // loop still answers afterwards.
    bool show(const char* path)
    {
        server.start();
        if (server.base.isEmpty()) return false;
        view.place(0, 0, 185, 70);
        view.onDocumentComplete = [this] { completed = true; };
        view.navigate(server.base + path);
        QDeadlineTimer deadline(kLimitMs);
        while (!completed && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!completed) return false;
        PageBrowser& page = view.browser();
        page.resize(185, 70);
        (void)page.grab();
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        while (!answered && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return answered;
    }
};

TEST_F(LaidOutPage, AnInlinePaddingOf40000000PixelsOrExIsLaidOutAsTheClamp)
{
    serve("padded.html", "<html><body><table><tr><td style=\"padding:40000000px\">AD</td></tr>"
                         "<tr><td style=\"padding:40000000ex\">AD</td></tr>"
                         "<tr><td style=\"padding:32ex\">AD</td></tr></table></body></html>");
    ASSERT_TRUE(show("/padded.html"));
    const QTextTableCellFormat cell = FirstCell(*view.browser().document(), 0);
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(cell.topPadding(), 512);
    EXPECT_EQ(cell.leftPadding(), 512);
    EXPECT_EQ(cell.bottomPadding(), 512);
    EXPECT_EQ(cell.rightPadding(), 512);
    // An ex is the font's, so the clamp is what 32ex lays out as in the same page.
    const QTextTableCellFormat ex = FirstCell(*view.browser().document(), 1);
    const QTextTableCellFormat clamp = FirstCell(*view.browser().document(), 2);
    ASSERT_TRUE(ex.isValid());
    ASSERT_TRUE(clamp.isValid());
    EXPECT_GT(clamp.topPadding(), 0);
    EXPECT_EQ(ex.topPadding(), clamp.topPadding());
    EXPECT_EQ(ex.leftPadding(), clamp.leftPadding());
}

TEST_F(LaidOutPage, AFetchedSheetsPaddingOf40000000PixelsIsLaidOutAs512)
{
    serve("cells.css", "td{padding:40000000px}\nth{padding:40000000px}\n");
    serve("sheet.html",
          "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"cells.css\"></head><body>"
          "<table><tr><th>HEAD</th></tr><tr><td>AD</td></tr></table></body></html>");
    ASSERT_TRUE(show("/sheet.html"));
    ASSERT_TRUE(server.waitFor("GET /cells.css 200"));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QTextTableCellFormat cell = FirstCell(*view.browser().document(), row);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(cell.topPadding(), 512);
        EXPECT_EQ(cell.leftPadding(), 512);
    }
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
