/*
 * Builds the frameless splash window: one label fills a layout with no margins and shows the logo
 * image loaded by LoadFormImage. The window takes the image's exact size and is centred on the
 * primary screen's available area.
 */
#include "LogoFrm.h"

#include "widgets/FormImage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmLogo::TfrmLogo(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmLogo"));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("imgLogo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image);
    LoadFormImage(m_image, QStringLiteral("Images/Logo.bmp"));
    // With no image loaded, the window falls back to a resizable 400×250. A loaded image fixes the
    // size, so the picture fills the window exactly.
    if (m_image->pixmap().isNull())
        resize(400, 250);
    else
        setFixedSize(m_image->pixmap().size());
    // Centring uses the final size set above. With no primary screen, the window stays where it
    // was created.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
