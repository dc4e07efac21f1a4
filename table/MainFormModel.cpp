/*
 * Gives the table window its start state: small helpers each build or adjust one Control, the
 * constructor's initialiser list nests them into the design's controls, and the constructor body
 * adds what a helper does not cover. The body works in a fixed order: pictures first, then sizes
 * and single properties, then the further array elements, and last the stacking on Pic1, which
 * needs those elements to exist. After that the model is plain data that the window reads and that
 * the two seat and suit lookups hand out by pointer. Rarely used backgrounds keep only their path
 * until DesignImage::get is called.
 */
#include "table/MainFormModel.h"

#include "gifcontrol/StillGif.h"

#include <QFile>

#include "table/MainFormWindow.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

// A picture stored with the window design; a build without the artwork shows nothing there.
QString DesignPath(const QString& name) { return QStringLiteral(":/pictures/%1.gif").arg(name); }

ControlPicture DesignPicture(const QString& name) { return DeferredPicture(DesignPath(name)); }

// Numbered pictures come from another resource folder than the named ones: 280 gives
// ":/gif/280.gif", while DesignPicture("bird") gives ":/pictures/bird.gif".
ControlPicture DesignGif(int number) { return DeferredPicture(QStringLiteral(":/gif/%1.gif").arg(number)); }

// Sets name, kind and place only; every other field keeps Control's own default until one of the
// helpers below or the constructor body changes it.
Control Make(const char* name, ControlKind kind, float left, float top, float width, float height)
{
    Control c;
    c.name = QString::fromUtf8(name);
    c.kind = kind;
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
    return c;
}

Control Image(const char* name, float left, float top, float width, float height, bool stretch)
{
    Control c = Make(name, ControlKind::Image, left, top, width, height);
    c.Stretch = stretch;
    return c;
}

// Like the With... helpers, takes the control by value and returns it changed, so that calls can
// be nested inside an initialiser, where no statements can follow.
Control Hidden(Control c)
{
    c.Visible = false;
    return c;
}

Control WithPointer(Control c)
{
    c.HandPointer = true;
    return c;
}

Control WithPicture(Control c, ControlPicture picture)
{
    c.setPicture(std::move(picture));
    return c;
}

// Without further arguments a label gets 9 point 宋体, not bold. The font name is read as UTF-8, so
// this source has to stay UTF-8 for the Chinese names to match.
Control Label(const char* name, float left, float top, float width, float height, QColor fore,
              const char* font = "宋体", float size = 9.0f, bool bold = false)
{
    Control c = Make(name, ControlKind::Label, left, top, width, height);
    c.ForeColor = fore;
    c.FontName = QString::fromUtf8(font);
    c.FontSize = size;
    c.FontBold = bold;
    return c;
}

Control WithCaption(Control c, const char* caption, TextAlign align = TextAlign::Left)
{
    c.Caption = QString::fromUtf8(caption);
    c.Alignment = align;
    return c;
}

const QColor kSeatText(128, 255, 255);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);

}  // namespace

// Members are initialised in the order the header declares them, whatever the order here. Pic1 has
// to stay declared before the arrays, because each of them is handed Pic1 while it is being built.
// Places are in Pic1 pixels at full scale; imgDilan, for instance, starts at 651 and is 117 high,
// so it ends at the table's lower edge, 768.
MainFormModel::MainFormModel()
    : imgDinglan(Image("imgDinglan", 0, 0, 1024, 90, true)),
      imgDilan(Image("imgDilan", 0, 651, 1024, 117, true)),
      Tou(Pic1, Image("Tou", 6, 12, 70, 62, true)),
      Nid(Pic1, Label("Nid", 160, 8, 161, 25, kSeatText)),
      Cash(Pic1, Label("Cash", 160, 40, 161, 17, kSeatText)),
      Level(Pic1, Label("Level", 160, 56, 161, 17, kSeatText, "宋体", 10.5f)),
      imgLocation(Image("imgLocation", 632, 664, 394, 39, false)),
      Location(Label("Location", 760, 664, 161, 25, kGreen, "宋体", 12.0f)),
      imgword1(WithPointer(Image("imgword1", 640, 672, 57, 13, true))),
      imgword2(WithPointer(Image("imgword2", 640, 688, 57, 13, true))),
      AnNiu(Pic1, WithPointer(Image("AnNiu", 40, 424, 65, 33, true))),
      OK(Pic1, Hidden(WithPicture(Image("OK", 152, 280, 70, 29, false), DesignGif(280)))),
      Bank(WithPointer(WithPicture(Image("Bank", 416, 424, 55, 31, false), DesignGif(450)))),
      Dianpai0(Pic1, Image("Dianpai0", 0, 0, 63, 84, false)),
      Dianpai1(Pic1, Image("Dianpai1", 0, 0, 63, 84, false)),
      Dianpai2(Pic1, Image("Dianpai2", 0, 0, 63, 84, false)),
      Dianpai3(Pic1, Image("Dianpai3", 0, 0, 63, 84, false)),
      kouPai(Pic1, Image("kouPai", 0, 0, 63, 84, false)),
      shanImage(Pic1, Hidden(Image("shanImage", 0, 240, 170, 200, true))),
      cardImage0(Pic1, Hidden(WithPointer(Image("cardImage0", 0, 0, 90, 120, true)))),
      cardImage1(Pic1, Image("cardImage1", 0, 0, 80, 108, true)),
      cardImage2(Pic1, Image("cardImage2", 0, 0, 80, 108, true)),
      cardImage3(Pic1, Image("cardImage3", 0, 0, 80, 108, true)),
      imgVarlokuang(Pic1, Hidden(WithPicture(Image("imgVarlokuang", 0, 0, 5, 5, true), DesignPicture("playable-mark")))),
      Speak(Pic1, Hidden(Image("Speak", 0, 0, 81, 81, true))),
      Operation(Pic1, Hidden(WithPointer(Image("Operation", 0, 0, 66, 38, true)))),
      Time_Img(Hidden(WithPicture(Image("Time_Img", 0, 0, 81, 38, true), DesignPicture("clock")))),
      Number(Hidden(WithCaption(Label("Number", 0, 0, 24, 24, kGreen, "宋体", 18.0f), "9", TextAlign::Center))),
      Label2(Hidden(WithCaption(Label("Label2", 0, 0, 120, 25, kYellow, "宋体", 15.0f, true), "张数：0"))),
      Label3(Hidden(WithCaption(Label("Label3", 0, 0, 120, 25, kYellow, "宋体", 15.0f, true), "张数：0"))),
      Label4(Hidden(WithCaption(Label("Label4", 0, 0, 120, 25, kYellow, "宋体", 15.0f, true), "张数：0"))),
      lbfont(Pic1, Hidden(WithCaption(Label("lbfont", 424, 280, 179, 27, kYellow, "楷体_GB2312", 14.25f, true),
                                      "骰子点数加倍", TextAlign::Center))),
      Imgwealth(Hidden(WithPicture(Image("Imgwealth", 4, 517, 80, 29, false), DesignPicture("wealth-mark")))),
      lbwealth(Hidden(WithCaption(Label("lbwealth", 56, 517, 60, 28, kGreen, "宋体", 18.0f), "10"))),
      Bird(WithPicture(Image("Bird", 936, 680, 82, 80, true), DesignPicture("bird"))),
      WebBrowser1(Make("WebBrowser1", ControlKind::Placeholder, 938, 682, 82, 80)),
      Lbchat(WithPointer(Label("Lbchat", 594, 695, 25, 33, Qt::black))),
      imgJishu(Hidden(WithPicture(Image("imgJishu", 0, 618, 91, 35, false), DesignPicture("details-icon")))),
      Proponeself(Label("Proponeself", 0, 658, 100, 118, Qt::black)),
      Sysmsg(Pic1, Hidden(Make("Sysmsg", ControlKind::ListBox, 312, 696, 281, 13))),
      Chat(Hidden(Make("Chat", ControlKind::TextBox, 312, 732, 250, 33))),
      ImgShuffle(Hidden(WithPicture(Image("ImgShuffle", 0, 0, 185, 35, false), DesignPicture("shuffle-banner")))),
      LblShuffle(Hidden(WithCaption(Label("LblShuffle", 0, 0, 185, 25, QColor(192, 0, 0), "宋体", 14.25f), "",
                                    TextAlign::Center))),
      WebBrowser2(Hidden(Make("WebBrowser2", ControlKind::Placeholder, 0, 0, 185, 70))),
      LbProp(Hidden(Label("LbProp", 0, 0, 0, 0, Qt::black, "宋体", 15.0f, true))),
      ImgProp(Pic1, Hidden(WithPointer(Image("ImgProp", 0, 0, 0, 0, true))))
{
    Pic1.Picture = DesignPicture("table-green");
    // A second hold on the green table, so it is still at hand after Pic1.Picture has been
    // replaced, as UseReducedLayout does.
    GreenTable = Pic1.Picture;
    // Only the path is stored here and in Pic2; nothing is decoded until get, isNull or size is
    // called on them.
    BlueTable = DesignImage(DesignPath("table-blue"));
    Pic2 = DesignImage(DesignPath("table-small"));
    imgDinglan.setPicture(DesignPicture("top-bar"));
    imgDilan.setPicture(DesignPicture("bottom-bar"));
    imgLocation.setPicture(DesignPicture("location-strip"));
    // The design sizes hold whatever the pictures measure.
    imgDinglan.Width = 1024;
    imgDinglan.Height = 90;
    imgDilan.Width = 1024;
    imgDilan.Height = 117;

    Bank.ToolTip = QStringLiteral("单击打开您的道具仓库");
    imgJishu.ToolTip = QStringLiteral("点击桌面隐藏明细窗体");
    Label2.AutoSize = true;
    Proponeself.Enabled = false;
    Sysmsg[0].BackTransparent = false;
    Sysmsg[0].BackColor = Qt::black;
    Sysmsg[0].ForeColor = QColor(128, 255, 128);
    Chat.BackTransparent = false;
    Chat.BackColor = Qt::black;
    Chat.ForeColor = kSeatText;
    Chat.FontSize = 15.75f;
    // A value above 0 becomes the line edit's limit; with 0 or less, syncChat would allow 32767
    // characters.
    Chat.MaxLength = 100;

    // Arrays whose further elements belong to the design, not to the layout.
    lbfont[0].ToolTip = lbfont[0].Caption;
    static const char* const kRuleCaptions[] = {"最少金币定倍数", "个人金币数封顶"};
    // Each pass appends one element, so the captions land in lbfont[1] and lbfont[2], the indexes
    // the stacking list below names. A third caption would need its own entry there.
    for (const char* caption : kRuleCaptions) {
        Control& c = lbfont.create();
        c.Caption = QString::fromUtf8(caption);
        c.ToolTip = c.Caption;
    }
    // The argument is the highest index, not a count: Speak gets elements 0 to 3, shanImage 0 to 2
    // and Sysmsg 0 to 1. They must exist before the stacking list takes their addresses.
    Speak.createUpTo(3);
    shanImage.createUpTo(2);
    Sysmsg.createUpTo(1);
    // The second list starts right under the first: 696 + 13 = 709.
    Sysmsg[1].Top = 709;

    // The design's stacking order is the order of declaration above.
    Control* const order[] = {&imgDinglan, &imgDilan, &Tou[0], &Nid[0], &Cash[0], &Level[0], &imgLocation,
                              &Location, &imgword1, &imgword2, &AnNiu[0], &OK[0], &Bank, &Dianpai0[0],
                              &Dianpai1[0], &Dianpai2[0], &Dianpai3[0], &kouPai[0], &shanImage[0], &shanImage[1],
                              &shanImage[2], &cardImage0[0], &cardImage1[0], &cardImage2[0], &cardImage3[0],
                              &imgVarlokuang[0], &Speak[0], &Speak[1], &Speak[2], &Speak[3], &Operation[0],
                              &Time_Img, &Number, &ImgShuffle, &LblShuffle, &Label2, &Label3, &Label4, &lbfont[0], &lbfont[1], &lbfont[2],
                              &Imgwealth, &lbwealth, &Bird, &WebBrowser1, &WebBrowser2, &Lbchat, &imgJishu, &Proponeself,
                              &Sysmsg[0], &Sysmsg[1], &Chat};
    // Bringing each control to the front in turn leaves the first entry at the bottom and the
    // last, Chat, on top. A negative position means the control is not on Pic1 yet, so it is added
    // once and never twice. The list alone decides the order: ImgShuffle and LblShuffle lie
    // between Number and Label2, although they are declared after Chat.
    for (Control* c : order) {
        if (Pic1.stackPosition(*c) < 0) Pic1.add(*c);
        Pic1.bringToFront(*c);
    }
    LbProp.AutoSize = true;
    ImgProp[0].Enabled = false;
    // Runs after the main list so that the plug-in's two controls end above everything in it,
    // LbProp topmost.
    for (Control* c : {&ImgProp[0], &LbProp}) {
        if (Pic1.stackPosition(*c) < 0) Pic1.add(*c);
        Pic1.bringToFront(*c);
    }
}

// Defined here and not in the header, because the unique_ptr can delete a MainFormWindow only
// where that class is complete. As the last member, the window goes first, while the model it
// refers to is still whole.
MainFormModel::~MainFormModel() = default;

const QImage& DesignImage::get() const
{
    // The path doubles as the mark that decoding is still due. It is cleared after the first read
    // whatever came of it, so a file that gave no picture is not tried again. A
    // default-constructed object has no path and returns its null image.
    if (path_) {
        image_ = gif::readStillGifFile(*path_);
        path_.reset();
    }
    return image_;
}

// The pointer leads into the model itself, so it is valid as long as the model is; callers with an
// unchecked seat must test for nullptr.
ControlArray* MainFormModel::cardImages(int seat)
{
    switch (seat) {
    case 0: return &cardImage0;
    case 1: return &cardImage1;
    case 2: return &cardImage2;
    case 3: return &cardImage3;
    default: return nullptr;
    }
}

// The numbering runs backwards: suit index i belongs to Dianpai(3 - i), so 0 (diamonds) gives
// Dianpai3 and 3 (spades) gives Dianpai0.
ControlArray* MainFormModel::column(int suitIndex)
{
    switch (suitIndex) {
    case 0: return &Dianpai3;
    case 1: return &Dianpai2;
    case 2: return &Dianpai1;
    case 3: return &Dianpai0;
    default: return nullptr;
    }
}

}  // namespace pexadu
