// Paints the pictures the program shows (splash, About, login) into a folder.
// Usage: mkimages <Images folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

// Paints a diagonal gradient from corner to corner. Over it goes a faint white circle whose radius
// is half the height and whose centre is 40 pixels in from the right edge and 30 down, then the
// title in bold white.
bool paint(const QString& file, QSize size, const QString& title, const QString& subtitle, int titlePt) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    g.setColorAt(1, QColor(0x5B, 0x9B, 0xD5));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPoint(size.width() - 40, 30), size.height() / 2, size.height() / 2);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSize(titlePt);
    f.setBold(true);
    p.setFont(f);
    // With a subtitle, the title is centred in the top three fifths, and the subtitle sits at the
    // top of the lower two fifths at half the point size. For the 480x300 splash that is rows
    // 0–180 at 26 points and rows 180–300 at 13.
    const QRect top(0, 0, size.width(), subtitle.isEmpty() ? size.height() : size.height() * 3 / 5);
    p.drawText(top, Qt::AlignCenter, title);
    if (!subtitle.isEmpty()) {
        f.setPointSize(titlePt / 2);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(0, size.height() * 3 / 5, size.width(), size.height() * 2 / 5),
                   Qt::AlignHCenter | Qt::AlignTop, subtitle);
    }
    p.end();
    // The result of save() is the function's answer. Naming BMP keeps the format independent of
    // the file's extension.
    return img.save(file, "BMP");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkimages <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // && stops at the first picture that cannot be saved, so the later ones are then not written.
    const bool ok =
        paint(dir.filePath(QStringLiteral("Logo.bmp")), {480, 300}, QStringLiteral("Dovrel报价管理软件"),
              QStringLiteral("询价 · 报价 · 送样 · 查询\n正在启动，请稍候……"), 26) &&
        paint(dir.filePath(QStringLiteral("About.bmp")), {420, 120}, QStringLiteral("Dovrel报价管理软件"),
              QStringLiteral("通用版 2.0"), 20) &&
        paint(dir.filePath(QStringLiteral("Login.bmp")), {420, 90}, QStringLiteral("用户登录"), QString(),
              20);
    if (!ok) {
        std::fprintf(stderr, "mkimages: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
