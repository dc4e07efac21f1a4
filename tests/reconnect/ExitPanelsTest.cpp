// The dialogs' panels follow their models under the offscreen platform, and a click reaches the
// model after the event that carried it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "core/ConnectLinkRecovery.h"
#include "core/ExitDialogs.h"
#include "core/Reconnect.h"
#include "core/dialogs/ExitPanels.h"
#include "tests/core/ClientFixture.h"

namespace pexadu::testing {
namespace {

// The table widget is declared before the panels, so it is destroyed after them, and the panels
// never outlive the window they were built over. ClientFixture, as the base, supplies the client
// before either exists.
struct ExitPanelsTest : ClientFixture {
    QWidget table;
    std::unique_ptr<ExitPanels> panels;
    ExitPanelsTest()
    {
        ConnectLinkRecovery(client);
        table.setGeometry(100, 50, 1040, 796);
        panels = std::make_unique<ExitPanels>(client, table);
    }
};

TEST_F(ExitPanelsTest, ThePanelShowsCentredAndGoesWhenItsModelUnloads)
{
    client.core.InHand = true;
    ToggleExitDialog(client);
    QWidget* panel = panels->exitPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry().width(), 320);
    // Centring is measured on the frame geometry. With no frame added by the platform, left is 100
    // + (1040 - 320) / 2 = 460.
    EXPECT_EQ(client.core.dialogs.frmExit.left, table.frameGeometry().left() + (table.frameGeometry().width() - 320) / 2);
    // The second toggle only hides the panel, so the pointer is still good here. After the unload
    // below it must not be used again.
    ToggleExitDialog(client);
    EXPECT_FALSE(panel->isVisible());
    UnloadExitDialog(client);
    EXPECT_EQ(panels->exitPanel(), nullptr);
}

TEST_F(ExitPanelsTest, TheMessageDialogsCancelButtonClosesIt)
{
    SetOtherExitText(client, QString::fromUtf8(kReconnectGiveUpText));
    ShowOtherExitCentred(client);
    QWidget* panel = panels->otherExitPanel();
    ASSERT_NE(panel, nullptr);
    bool shown = false;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == QString::fromUtf8(kReconnectGiveUpText)) shown = true;
    }
    EXPECT_TRUE(shown);
    // The cancel button is the last picture button made.
    QLabel* cancel = panel->findChildren<QLabel*>().last();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), cancel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press at once, but the model is changed by work posted from it.
    // Without processEvents the dialog would still be loaded at the check.
    QCoreApplication::sendEvent(cancel, &press);
    QCoreApplication::processEvents();
    EXPECT_FALSE(client.core.dialogs.frmOtherExit.loaded);
    EXPECT_TRUE(client.core.LeftTable);
}

TEST_F(ExitPanelsTest, AServersTextWithMarkupIsShownAsItStands)
{
    const QString text = QStringLiteral("<b>请离开</b> <img src=\"file:///etc/hostname\"> &amp;");
    SetOtherExitText(client, text);
    ShowOtherExitCentred(client);
    QWidget* panel = panels->otherExitPanel();
    ASSERT_NE(panel, nullptr);
    QLabel* shown = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == text) shown = label;
    ASSERT_NE(shown, nullptr);
    // QLabel returns the same text() whether or not it renders markup, so finding the string
    // proves little. The format check is what shows that tags and entities stay literal.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace pexadu::testing

int main(int argc, char** argv)
{
    // The application object must exist before a fixture builds its widgets, which happens inside
    // RUN_ALL_TESTS.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
