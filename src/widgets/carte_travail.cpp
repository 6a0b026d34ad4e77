/*
 * Turns a job and a display mode into the texts, tags, chips and deadline of a card, then measures
 * and paints them. contenuDe decides what is shown, and disposer turns that content and a width
 * into rectangles. Both the exact height and the painting go through disposer, so a card is drawn
 * with the layout it was measured with. The estimated height takes a shorter path that repeats the
 * same spacings without measuring the long texts. The widget builds its content once, in its
 * constructor, then only lays it out and paints it. Fonts, metrics and mark widths are static and
 * shared between cards.
 */
#include "widgets/carte_travail.h"

#include "outils/format.h"
#include "theme.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>

using modeles::TravailCarte;

QString libelleAction(const QString &code)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("envoyer_devis"), QStringLiteral("devis à envoyer")},
        {QStringLiteral("valider_devis"), QStringLiteral("réponse du client au devis")},
        {QStringLiteral("demander_lancement"), QStringLiteral("lancement à demander")},
        {QStringLiteral("approuver_lancement"), QStringLiteral("lancement à approuver")},
        {QStringLiteral("envoyer_bat"), QStringLiteral("bat à préparer")},
        {QStringLiteral("bat_pret"), QStringLiteral("bat à imprimer")},
        {QStringLiteral("valider_bat"), QStringLiteral("bat à faire signer")},
        {QStringLiteral("envoyer_brief"), QStringLiteral("brief d'impression à préparer")},
        {QStringLiteral("approuver_brief"), QStringLiteral("brief à approuver")},
        {QStringLiteral("demarrer_impression"), QStringLiteral("à imprimer")},
        {QStringLiteral("terminer_impression"), QStringLiteral("impression en cours")},
        {QStringLiteral("terminer_finition"), QStringLiteral("finition à faire")},
        {QStringLiteral("livrer"), QStringLiteral("à livrer")},
        {QStringLiteral("demarrer_pose"), QStringLiteral("pose à faire")},
        {QStringLiteral("terminer_pose"), QStringLiteral("pose en cours")},
        {QStringLiteral("facturer"), QStringLiteral("à facturer")},
    };
    const auto trouve = libelles.constFind(code);
    if (trouve != libelles.cend())
        return *trouve;
    // The copy is needed because replace works in place and the code is const: "relancer_client"
    // comes out as "relancer client".
    QString texte = code;
    return texte.replace(u'_', u' ');
}

namespace {

// Une étape connue et encore en production (11 au plus).
bool enProduction(const TravailCarte &travail)
{
    // An empty step number counts as not in production; the test also guards the dereference that
    // follows it.
    return travail.numero_etape && *travail.numero_etape <= 11;
}

} // namespace

bool travailUrgent(const TravailCarte &travail)
{
    return travail.priorite > 1 && enProduction(travail);
}

// ---------------------------------------------------------------------------
// Contenu

namespace {

// Sans jour de référence, une esquisse : ni textes ni date écrits, seulement ce qui compte
// pour la hauteur (étiquettes, barre, puces, présence de l'échéance).
ContenuCarte contenuDe(const TravailCarte &travail, ModeCarte mode, const QDate *aujourdhui)
{
    // A null date means a sketch: statut, titre and sousTitre stay empty, while everything that
    // adds a row to the layout is still filled in below.
    ContenuCarte c;
    if (aujourdhui) {
        const QString statut = travail.statut_libelle.toLower();
        switch (mode) {
        case ModeCarte::aFaire:
            // A job with no action to do falls back to its status label, so the state line still
            // has something to say.
            c.statut = travail.action ? libelleAction(travail.action->code) : statut;
            break;
        case ModeCarte::enCours:
            c.statut = statut;
            break;
        case ModeCarte::fait:
            c.statut = QStringLiteral("fait · ") + statut;
            break;
        case ModeCarte::liste:
            c.statut = travail.numero_etape ? QStringLiteral("étape ") + QString::number(*travail.numero_etape)
                                                  + QStringLiteral(" · ") + statut
                                            : statut;
            break;
        }
        c.titre = travail.titre;
        c.sousTitre = travail.client + QStringLiteral(" · ") + travail.reference;
    }
    c.vert = mode == ModeCarte::fait;
    // In list mode the step is set even when the job has none. The value 0 keeps the bar, and so
    // the height of the card, but fills none of its segments.
    if (mode == ModeCarte::liste)
        c.etape = int(travail.numero_etape.value_or(0));
    // A finished card stops here: it gets no tags, chips or deadline, whatever the job holds.
    if (mode == ModeCarte::fait)
        return c;

    const bool urgent = travailUrgent(travail);
    if (travail.pause)
        c.etiquettes.append({QStringLiteral("en pause"), TonEtiquette::alerte});
    // Late wins over urgent, so at most one red tag appears. With the pause tag before it, that
    // makes the maximum of two.
    if (travail.en_retard)
        c.etiquettes.append({QStringLiteral("en retard"), TonEtiquette::danger});
    else if (urgent)
        c.etiquettes.append({QStringLiteral("urgent"), TonEtiquette::danger});

    c.pastilles = travail.machines;
    if (travail.pose_requise)
        c.pastilles.append(QStringLiteral("pose"));

    // The installation date only matters once the job has reached one of these two statuses.
    // Before that, or when no such date is set, the delivery date is tried, and it shows only up
    // to step 11.
    const bool enPose = travail.statut == u"livraison_pose" || travail.statut == u"pose_en_cours";
    // The empty string of a sketch still gives the optional a value, and that is what makes the
    // height calculation count the deadline row.
    if (travail.pose_requise && travail.date_pose && enPose)
        c.echeance = aujourdhui ? QStringLiteral("Pose ") + Format::rendezVous(*travail.date_pose, *aujourdhui) : QString();
    else if (travail.date_livraison && enProduction(travail))
        c.echeance = aujourdhui ? QStringLiteral("Livraison ") + Format::jour(*travail.date_livraison) : QString();
    c.echeanceRouge = travail.en_retard || urgent;
    return c;
}

} // namespace

ContenuCarte ContenuCarte::de(const TravailCarte &travail, ModeCarte mode, const QDate &aujourdhui)
{
    // The pointer is only read during the call, so passing the address of a reference, even one to
    // a temporary, is fine here.
    return contenuDe(travail, mode, &aujourdhui);
}

ContenuCarte ContenuCarte::esquisse(const TravailCarte &travail, ModeCarte mode)
{
    return contenuDe(travail, mode, nullptr);
}

QString ContenuCarte::annonce() const
{
    // The title is read first although the state line is drawn above it, so a listener learns
    // which job it is before its status.
    QStringList parties{titre, sousTitre, statut};
    for (const auto &[texte, ton] : etiquettes)
        parties.append(texte);
    if (echeance)
        parties.append(*echeance);
    return parties.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------
// Dessin

namespace {

constexpr int margeH = 16;
constexpr int margeV = 14;
constexpr int ecartPuces = 6;

// Les polices de la carte, prises une fois l'application et sa police prêtes.
struct Polices {
    // Members are initialised in the order they are declared: fonts, then the metrics built from
    // them, then the heights read from those metrics. Moving a height above its metrics would read
    // an object not yet built.
    QFont statut = policeOrvane(12, QFont::Medium, 1.2);
    QFont etiquette = policePixels(12.5, QFont::DemiBold);
    QFont titre = policeOrvane(18, QFont::Medium);
    QFont sousTitre = policeOrvane(14);
    QFont pastille = policeOrvane(12, QFont::Medium);
    QFont echeance = policeOrvane(14);
    QFont echeanceGras = policeOrvane(14, QFont::Bold);
    QFontMetrics mStatut{statut};
    QFontMetrics mEtiquette{etiquette};
    QFontMetrics mTitre{titre};
    QFontMetrics mSousTitre{sousTitre};
    QFontMetrics mPastille{pastille};
    // Deadlines are measured in bold even when drawn in regular weight, so the row height does not
    // depend on whether the deadline is red.
    QFontMetrics mEcheance{echeanceGras};
    // Les hauteurs de ligne, lues une fois : chaque lecture repasse par le moteur de police.
    int hStatut = mStatut.height();
    // Adds 3 pixels above and below the text, which is centred in its mark: a text height of 18
    // gives a mark of 24.
    int hEtiquette = mEtiquette.height() + 6;
    int hTitre = mTitre.height();
    int hSousTitre = mSousTitre.height();
    int hPastille = mPastille.height() + 6;
    int hEcheance = mEcheance.height();
};

const Polices &polices()
{
    // Built on the first call rather than at program start, because fonts need the application
    // object. Nothing may therefore ask for a height before that object exists, and a font change
    // made later is not picked up.
    static const Polices p;
    return p;
}

// La largeur d'une étiquette ou d'une puce : peu de textes différents (machines, « pose »,
// « en retard »), mesurés une fois par police.
int largeurMarque(const QFontMetrics &mesures, QHash<QString, int> &connues, const QString &texte)
{
    const auto trouvee = connues.constFind(texte);
    if (trouvee != connues.cend())
        return *trouvee;
    // Leaves 8 pixels on each side of the text.
    const int largeur = mesures.horizontalAdvance(texte) + 16;
    // Caps the memory used: once 512 texts are known, new ones are measured at every call and
    // nothing is evicted.
    if (connues.size() < 512)
        connues.insert(texte, largeur);
    return largeur;
}

int largeurEtiquette(const QString &texte)
{
    // Tags and chips each keep their own table, since the same text has a different width in each
    // font.
    static QHash<QString, int> connues;
    return largeurMarque(polices().mEtiquette, connues, texte);
}

int largeurPastille(const QString &texte)
{
    static QHash<QString, int> connues;
    return largeurMarque(polices().mPastille, connues, texte);
}

int hauteurLigneEtat(const ContenuCarte &c)
{
    const Polices &p = polices();
    // The row grows to the height of the tags when there are some, so disposer can centre them in
    // it without overlapping the title.
    return c.etiquettes.isEmpty() ? p.hStatut : std::max(p.hStatut, p.hEtiquette);
}

// Les puces en rangées qui passent à la ligne, à partir de (x0, y0) ; rend leur hauteur et,
// sur demande, la place de chacune.
int placerPuces(const QStringList &textes, int x0, int y0, int interieur, QList<QRect> *places)
{
    const int hPuce = polices().hPastille;
    int x = 0;
    int rangee = 0;
    for (const QString &texte : textes) {
        // A chip wider than the card is cut to the inner width; peindreMarque then shortens its
        // text with an ellipsis.
        const int l = std::min(interieur, largeurPastille(texte));
        // With an inner width of 200 and chips of 90, 80 and 60, the second starts at 96 and ends
        // at 176, so it fits. The third would start at 182 and end at 242, so it opens a new row.
        if (x > 0 && x + l > interieur) {
            x = 0;
            ++rangee;
        }
        if (places)
            places->append(QRect(x0 + x, y0 + rangee * (hPuce + ecartPuces), l, hPuce));
        x += l + ecartPuces;
    }
    // Counts at least one row even for an empty list, so callers test for chips first. Two rows of
    // 20 give 46.
    return (rangee + 1) * hPuce + rangee * ecartPuces;
}

// La hauteur d'un texte qui passe à la ligne dans cette largeur.
int hauteurTexte(const QFontMetrics &mesures, const QString &texte, int largeur)
{
    // Le cas courant, une seule ligne, sans mise en page du texte.
    if (mesures.horizontalAdvance(texte) <= largeur)
        return mesures.height();
    // The huge height leaves the wrapped text unbounded downwards, so only the width constrains
    // it.
    return mesures.boundingRect(QRect(0, 0, largeur, 100000), Qt::TextWordWrap, texte).height();
}

// La place de chaque élément de la carte, pour une largeur : la même pour mesurer et dessiner.
struct Mise {
    int hauteur = 0;
    QRect statut;
    QList<QRect> etiquettes;
    QRect titre;
    QRect sousTitre;
    QRect barre;
    QList<QRect> pastilles;
    QRect echeance;
};

// Walks down the card with y as a cursor, each present block adding its gap and its height. Any
// spacing changed here must also change in hauteurSurUneLigne, or the estimate stops matching
// cards whose texts fit on one line.
Mise disposer(const ContenuCarte &c, int largeur)
{
    const Polices &p = polices();
    Mise m;
    // Keeps the width positive on a very narrow card: a width of 20 would otherwise give -12.
    const int interieur = std::max(1, largeur - 2 * margeH);
    int y = margeV;

    // Ligne d'état et étiquettes alignées à droite.
    const int hauteurEtiquette = p.hEtiquette;
    const int ligne = hauteurLigneEtat(c);
    int droite = margeH + interieur;
    // Tags are placed from the right edge inwards, so the last comes first. Prepending restores
    // the content's order, which peindre relies on when it pairs tags and rectangles by index.
    for (qsizetype i = c.etiquettes.size() - 1; i >= 0; --i) {
        const int l = largeurEtiquette(c.etiquettes.at(i).first);
        droite -= l;
        m.etiquettes.prepend(QRect(droite, y + (ligne - hauteurEtiquette) / 2, l, hauteurEtiquette));
        droite -= 6;
    }
    // The state text takes what the tags leave. At a width of 360 with one tag of 80, the tag
    // starts at 264, droite ends at 258 and the text gets 238; with no tag it gets the full 328.
    m.statut = QRect(margeH, y, std::max(0, droite - margeH - (c.etiquettes.isEmpty() ? 0 : 4)), ligne);
    y += ligne + 6;

    const int hTitre = hauteurTexte(p.mTitre, c.titre, interieur);
    m.titre = QRect(margeH, y, interieur, hTitre);
    y += hTitre + 2;
    const int hSous = hauteurTexte(p.mSousTitre, c.sousTitre, interieur);
    m.sousTitre = QRect(margeH, y, interieur, hSous);
    y += hSous;

    if (c.etape.has_value()) {
        y += 10;
        m.barre = QRect(margeH, y, interieur, 6);
        y += 6;
    }
    if (!c.pastilles.isEmpty()) {
        y += 10;
        y += placerPuces(c.pastilles, margeH, y, interieur, &m.pastilles);
    }
    if (c.echeance) {
        y += 8;
        const int h = hauteurTexte(p.mEcheance, *c.echeance, interieur);
        m.echeance = QRect(margeH, y, interieur, h);
        y += h;
    }
    m.hauteur = y + margeV;
    return m;
}

// La hauteur de disposer quand chaque texte tient sur une ligne, sans rien mesurer d'autre
// que les puces (de largeur connue d'avance).
int hauteurSurUneLigne(const ContenuCarte &c, int largeur)
{
    const Polices &p = polices();
    const int interieur = std::max(1, largeur - 2 * margeH);
    // Same gaps as disposer: 6 under the state line and 2 between title and client. The 16 added
    // for the bar is its gap of 10 plus its height of 6.
    int y = margeV + hauteurLigneEtat(c) + 6 + p.hTitre + 2 + p.hSousTitre;
    if (c.etape.has_value())
        y += 16;
    // The origin 0 has no effect, since no rectangles are asked for and only the height comes
    // back.
    if (!c.pastilles.isEmpty())
        y += 10 + placerPuces(c.pastilles, margeH, 0, interieur, nullptr);
    if (c.echeance)
        y += 8 + p.hEcheance;
    return y + margeV;
}

void peindreMarque(QPainter &peintre, const QRect &r, const QString &texte, const QFont &police,
                   const QColor &encre, const QColor &fond)
{
    peintre.fillRect(r, fond);
    peintre.setFont(police);
    peintre.setPen(encre);
    // Keeps 4 pixels free on each side. A mark at its full width has 16 to spare, so only a chip
    // that was cut down gets an ellipsis.
    peintre.drawText(r, Qt::AlignCenter,
                     QFontMetrics(police).elidedText(texte, Qt::ElideRight, std::max(0, r.width() - 8)));
}

} // namespace

namespace dessinCarte {

int hauteur(const ContenuCarte &contenu, int largeur)
{
    return disposer(contenu, largeur).hauteur;
}

int hauteurEstimee(const ContenuCarte &contenu, int largeur)
{
    return hauteurSurUneLigne(contenu, largeur);
}

void peindre(QPainter &peintre, const QRect &cadre, const ContenuCarte &c, bool survol, bool enfonce,
             bool focus)
{
    const Polices &p = polices();
    // The layout depends only on the width of the frame. Its height sizes just the background and
    // border, so the caller should pass a frame as tall as hauteur returns for that width.
    const Mise m = disposer(c, cadre.width());
    // Paired with the restore at the end, so the translation, pens and fonts set here do not leak
    // into the next card drawn with the same painter.
    peintre.save();
    peintre.translate(cadre.topLeft());
    const QRect boite(0, 0, cadre.width(), cadre.height());

    // Pressed takes precedence over hovered, as both are usually true during a click.
    peintre.fillRect(boite, enfonce ? couleurs::regle : survol ? couleurs::page : QColor(Qt::white));
    peintre.setPen(QPen(focus ? couleurs::primaire : couleurs::regle, focus ? 2 : 1));
    peintre.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half its width, 0.5 for 1 pixel or 1 for 2,
    // keeps the whole border inside the card.
    peintre.drawRect(QRectF(boite).adjusted(focus ? 1 : 0.5, focus ? 1 : 0.5, focus ? -1 : -0.5, focus ? -1 : -0.5));

    peintre.setFont(p.statut);
    peintre.setPen(c.vert ? couleurs::vert : couleurs::primaire);
    peintre.drawText(m.statut, Qt::AlignLeft | Qt::AlignVCenter,
                     p.mStatut.elidedText(c.statut, Qt::ElideRight, m.statut.width()));
    for (qsizetype i = 0; i < c.etiquettes.size(); ++i) {
        const auto [encre, fond] = couleursTon(c.etiquettes.at(i).second);
        peindreMarque(peintre, m.etiquettes.at(i), c.etiquettes.at(i).first, p.etiquette, encre, fond);
    }

    peintre.setFont(p.titre);
    peintre.setPen(couleurs::texteFonce);
    peintre.drawText(m.titre, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, c.titre);
    peintre.setFont(p.sousTitre);
    peintre.setPen(couleurs::texteGris);
    peintre.drawText(m.sousTitre, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, c.sousTitre);

    if (c.etape.has_value()) {
        // L'étape en cours est dessinée comme atteinte.
        const qreal ecart = 3;
        // Shares out what is left of the bar after the gaps. Segments and gaps together fill its
        // width exactly, which is why the width is fractional.
        const qreal l = (m.barre.width() - ecart * (BarreEtapes::segments - 1)) / BarreEtapes::segments;
        for (int i = 1; i <= BarreEtapes::segments; ++i) {
            const QRectF segment(m.barre.left() + (i - 1) * (l + ecart), m.barre.top(), l, m.barre.height());
            peintre.fillRect(segment, i <= *c.etape ? couleurs::accent : couleurs::regle);
        }
    }

    for (qsizetype i = 0; i < c.pastilles.size(); ++i)
        peindreMarque(peintre, m.pastilles.at(i), c.pastilles.at(i), p.pastille, couleurs::primaire,
                      couleurs::fondClair);

    if (c.echeance) {
        peintre.setFont(c.echeanceRouge ? p.echeanceGras : p.echeance);
        peintre.setPen(c.echeanceRouge ? couleurs::rouge : couleurs::texteGris);
        peintre.drawText(m.echeance, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *c.echeance);
    }
    peintre.restore();
}

} // namespace dessinCarte

// ---------------------------------------------------------------------------
// Widget

CarteTravail::CarteTravail(TravailCarte travail, ModeCarte mode, std::function<void()> toucher, QWidget *parent)
    : QAbstractButton(parent), _travail(std::move(travail)), _mode(mode), _contenu(ContenuCarte::de(_travail, mode))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the card when the pointer enters or leaves; paintEvent reads the hover
    // state only at that moment.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(_contenu.annonce());
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tells layouts to ask heightForWidth for the height, since wrapped titles and chips make a
    // narrow card taller.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] {
        // Calling an empty std::function throws, so a card given no callback simply does nothing
        // when clicked.
        if (toucher)
            toucher();
    });
}

QSize CarteTravail::sizeHint() const
{
    // The height is worked out for the current width, or for 360 while the widget has none; the
    // preferred width stays 360 either way.
    const int largeur = width() > 0 ? width() : 360;
    return {360, heightForWidth(largeur)};
}

QSize CarteTravail::minimumSizeHint() const
{
    // Computes the height for at least 120 pixels, so a collapsed card does not ask for the very
    // tall layout of a tiny width.
    return {120, heightForWidth(std::max(width(), 120))};
}

int CarteTravail::heightForWidth(int largeur) const
{
    return dessinCarte::hauteur(_contenu, largeur);
}

void CarteTravail::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::TextAntialiasing);
    dessinCarte::peindre(peintre, rect(), _contenu, underMouse(), isDown(), hasFocus());
}
