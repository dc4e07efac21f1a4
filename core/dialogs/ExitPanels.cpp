/*
 * Shows the two exit dialogs as Qt panels driven by the models in client.core.dialogs. The
 * constructor hooks into the dialogs' seams; each call of changed then runs sync, which builds a
 * panel when its model is loaded, refreshes it from the model, and drops it once the model is
 * unloaded. Clicks go the other way, on a later turn of the loop, into the dialog functions that
 * take the Core. The widgets keep no dialog state of their own, so a change belongs in the model,
 * followed by changed.
 */
#include "core/dialogs/ExitPanels.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "Resources.h"
#include "core/Core.h"
#include "core/ExitDialogs.h"

namespace pexadu {
namespace {

const QColor kLightYellow(255, 255, 192);

// A picture button. The click runs on the loop's next turn: the model it calls may unload the
// panel that holds this button.
class PictureButton : public QLabel {
public:
    PictureButton(QWidget* parent, std::function<void()> click) : QLabel(parent), click_(std::move(click)) {}
    // Hides QWidget::show, hence the qualified call at the end. It runs again at each sync, so a
    // button without a loadable picture must drop its former one; it keeps its size and still
    // takes clicks.
    void show(const DialogButton& b, int x, int y)
    {
        setGeometry(x, y, b.width, b.height);
        QPixmap picture;
        if (b.picture > 0 && picture.load(gifResourcePath(b.picture))) {
            setPixmap(picture.scaled(b.width, b.height));
        } else {
            clear();
        }
        QLabel::show();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Acts on the press, not the release. The timer holds its own copy of click_ and is tied
        // to no widget, so the call still runs if the button is deleted first.
        if (event->button() == Qt::LeftButton) QTimer::singleShot(0, click_);
    }

private:
    std::function<void()> click_;
};

QLabel* MakeLabel(QWidget* parent, QRect at, bool bold)
{
    auto* label = new QLabel(parent);
    // The texts come from the server too: shown as they stand, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(at);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(14.25);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLightYellow);
    label->setPalette(palette);
    return label;
}

// The owner destroys the panel with itself, though Qt::Tool makes it a window of its own. The
// background label is created first so that labels and buttons added later are stacked above it.
QWidget* MakePanel(QWidget& owner, const QString& background)
{
    auto* panel = new QWidget(&owner, Qt::Tool | Qt::FramelessWindowHint);
    panel->setWindowTitle(QStringLiteral("退出"));
    auto* picture = new QLabel(panel);
    picture->setPixmap(QPixmap(pictureResourcePath(background)));
    picture->setGeometry(0, 0, 320, 180);
    return panel;
}

void Place(QWidget* panel, const DialogModel& model)
{
    // Changing a window flag hides the window in Qt, so setVisible has to come last.
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, model.topmost);
    panel->setGeometry(model.left, model.top, model.width, model.height);
    // Qt takes opacity from 0.0 to 1.0: an alpha of 255 gives 1.0, 51 gives 0.2.
    panel->setWindowOpacity(model.alpha / 255.0);
    panel->setVisible(model.visible);
}

}  // namespace

struct ExitPanels::Impl {
    Core& client;
    QWidget& table;
    // These become null by themselves when the table window deletes its children. The plain
    // pointers below belong to the panels and are valid only while their panel exists.
    QPointer<QWidget> exit, otherExit;
    QLabel* label1 = nullptr;
    QLabel* label2 = nullptr;
    PictureButton* closeMe = nullptr;
    PictureButton* cancel = nullptr;
    QLabel* message = nullptr;
    PictureButton* ok = nullptr;
    PictureButton* otherCancel = nullptr;

    void sync()
    {
        syncExit();
        syncOtherExit();
    }

    // Twips of the designs divided by 15: the contents are laid out in pixels.
    void syncExit()
    {
        const auto& model = client.core.dialogs.frmExit;
        if (!model.loaded) {
            // Deletion waits for the event loop, but the pointer is cleared at once, so a reload
            // before then builds a fresh panel.
            if (exit) exit->deleteLater();
            exit = nullptr;
            return;
        }
        if (!exit) {
            exit = MakePanel(table, QStringLiteral("exit-dialog"));
            label2 = MakeLabel(exit, {32, 32, 265, 22}, true);
            label2->setText(QString::fromUtf8(kEscapeWarning));
            label1 = MakeLabel(exit, {48, 64, 233, 22}, true);
            label1->setText(QString::fromUtf8(kExitQuestion));
            // The handlers capture the Core rather than this, because a queued click may run after
            // this Impl is gone.
            Core* c = &client;
            closeMe = new PictureButton(exit, [c] { ExitDialogConfirm(*c); });
            cancel = new PictureButton(exit, [c] { ExitDialogCancel(*c); });
        }
        label2->setVisible(model.label2Visible);
        closeMe->show(model.pbCloseMe, 56, 112);
        cancel->show(model.pbCancel, 192, 112);
        // Placed after the contents are set, so a new panel first appears already filled in.
        Place(exit, model);
    }

    void syncOtherExit()
    {
        const auto& model = client.core.dialogs.frmOtherExit;
        if (!model.loaded) {
            if (otherExit) otherExit->deleteLater();
            otherExit = nullptr;
            return;
        }
        if (!otherExit) {
            otherExit = MakePanel(table, QStringLiteral("other-exit-dialog"));
            message = MakeLabel(otherExit, {32, 40, 257, 44}, false);
            Core* c = &client;
            ok = new PictureButton(otherExit, [c] { OtherExitOk(*c); });
            otherCancel = new PictureButton(otherExit, [c] { OtherExitCancel(*c); });
        }
        // Text and buttons are set at each sync, since the model may change while the panel stays
        // up.
        message->setText(model.Label1);
        ok->show(model.ImgOK, 48, 112);
        otherCancel->show(model.imgCancel, 168, 112);
        Place(otherExit, model);
    }
};

ExitPanels::ExitPanels(Core& client, QWidget& tableWindow) : impl_(new Impl{client, tableWindow, {}, {}})
{
    auto& dialogs = client.core.dialogs;
    QWidget* table = &tableWindow;
    dialogs.seams.tableWindowRect = [table] {
        const QRect r = table->frameGeometry();
        return ScreenRect{r.left(), r.top(), r.width(), r.height()};
    };
    Impl* impl = impl_.get();
    // The raw pointer stays valid because Impl lives on the heap and the destructor withdraws this
    // seam before freeing it.
    dialogs.seams.changed = [impl] { impl->sync(); };
}

ExitPanels::~ExitPanels()
{
    // Both seams go first, so that no change can reach a half-destroyed Impl; the client must
    // therefore outlive this object. The deletes do nothing for a panel that was never made or
    // that the table window has already destroyed.
    impl_->client.core.dialogs.seams.changed.withdraw();
    impl_->client.core.dialogs.seams.tableWindowRect.withdraw();
    delete impl_->exit.data();
    delete impl_->otherExit.data();
}

QWidget* ExitPanels::exitPanel() const { return impl_->exit; }
QWidget* ExitPanels::otherExitPanel() const { return impl_->otherExit; }

}  // namespace pexadu
