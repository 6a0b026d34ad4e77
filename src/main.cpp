#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Orvane"));
    fenetre.resize(1200, 800);
    fenetre.show();
    return app.exec();
}
