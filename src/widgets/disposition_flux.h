#pragma once
// Une disposition qui pose ses éléments en ligne et passe à la ligne suivante quand la
// largeur manque (les puces de choix, les étiquettes).

#include <QLayout>
#include <QList>

class DispositionFlux : public QLayout
{
public:
    explicit DispositionFlux(QWidget *parent = nullptr, int espaceH = 8, int espaceV = 8);
    ~DispositionFlux() override;

    void addItem(QLayoutItem *element) override;
    int count() const override { return static_cast<int>(_elements.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int _disposer(const QRect &rect, bool appliquer) const;

    QList<QLayoutItem *> _elements;
    int _espaceH;
    int _espaceV;
};
