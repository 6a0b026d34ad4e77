#pragma once
// Un texte de plusieurs lignes dont la hauteur suit le contenu, entre deux nombres de lignes.

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

class TexteExtensible : public QPlainTextEdit
{
public:
    TexteExtensible(int minimum, int maximum, QWidget *parent = nullptr)
        : QPlainTextEdit(parent), _minimum(minimum), _maximum(std::max(minimum, maximum))
    {
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { _ajuster(); });
        _ajuster();
    }

    int minimumLignes() const { return _minimum; }
    int maximumLignes() const { return _maximum; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        _ajuster();
    }

private:
    void _ajuster()
    {
        // La mise en page d'un QPlainTextEdit compte sa hauteur en lignes.
        const int contenu = int(document()->documentLayout()->documentSize().height());
        const int lignes = std::clamp(contenu, _minimum, _maximum);
        // La barre de défilement ne sert qu'au-delà du nombre de lignes permis.
        setVerticalScrollBarPolicy(contenu > _maximum ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const int hauteur = lignes * fontMetrics().lineSpacing() + int(2 * document()->documentMargin())
                            + 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
        if (hauteur != height() || minimumHeight() != hauteur)
            setFixedHeight(hauteur);
    }

    int _minimum;
    int _maximum;
};
