// A side window of the table drawn on one of the table's pictures, hidden until it is placed.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "resources/Resources.h"

namespace pexadu {

struct Client;

class PicturePanel : public QWidget {
public:
    PicturePanel(Client& client, QWidget* parent, const char* picture) : QWidget(parent), client_(client)
    {
        background_ = QImage(pictureResourcePath(QString::fromLatin1(picture)));
        hide();
    }

protected:
    void paintBackground(QPainter& p, int alpha)
    {
        p.setOpacity(alpha / 255.0);
        p.drawImage(QPoint(0, 0), background_);
    }
    Client& client_;

private:
    QImage background_;
};

}  // namespace pexadu
