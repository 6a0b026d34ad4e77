// La section « résumé » du formulaire d'un travail : surfaces, temps machine, prix de revient
// estimé et besoins de matière face au stock. Elle ne tient que des textes : ses lignes se
// refont à chaque reconstruction.

#include "ecrans/formulaire_travail.h"

#include "ecrans/formulaire_travail_p.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/chrome.h"

#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

#include <cmath>

using namespace formulaire;

namespace {

// Une quantité avec son unité ; « plaques » s'écrit à partir du singulier.
QString qte(double quantite, const QString &unite)
{
    return Format::quantite(quantite, unite == u"plaques" ? QStringLiteral("plaque") : unite);
}

QWidget *besoin(const modeles::ArticleStock &article, double quantite)
{
    // Rounded to two decimals before the comparison, so the verdict agrees with the figure shown.
    // A need of 1.004 against a stock of 1 is shown as 1 and counts as sufficient; 1.006 becomes
    // 1.01 and does not.
    const double arrondi = std::floor(quantite * 100 + 0.5) / 100;
    const bool suffisant = article.stock >= arrondi;
    QString ligne = (suffisant ? QStringLiteral("✓") : QStringLiteral("●")) + QStringLiteral(" ≈ ")
                    + qte(arrondi, article.unite) + QStringLiteral(" · stock ") + qte(article.stock, article.unite);
    if (!suffisant)
        ligne += QStringLiteral(" · insuffisant");
    QLabel *designation = texteSimple(article.designation, 14, QFont::Medium);
    QLabel *etat = texteSimple(ligne, 13, QFont::Normal, suffisant ? couleurs::vert : couleurs::rouge);
    etat->setObjectName(QStringLiteral("besoin"));
    return colonneDe({designation, etat}, 2);
}

QWidget *ligne(const QString &nom, const QString &libelle, const QString &valeur)
{
    auto *l = new LigneValeur(libelle, valeur, true);
    l->setObjectName(nom);
    return l;
}

QWidget *note(const QString &nom, const QString &texte)
{
    QLabel *l = noteGrise(texte);
    l->setObjectName(nom);
    return l;
}

} // namespace

// Creates only the empty container and keeps its layout. It must run before _actualiserResume,
// which fills that layout.
Section *EcranFormulaireTravail::_construireResume()
{
    auto *lignes = new QWidget;
    _lignesResume = new QVBoxLayout(lignes);
    _lignesResume->setContentsMargins(0, 0, 0, 0);
    _lignesResume->setSpacing(8);
    _sectionResume = new Section(QStringLiteral("résumé"), {lignes});
    _sectionResume->setObjectName(QStringLiteral("sectionResume"));
    return _sectionResume;
}

// Throws away all the lines and builds them again from the state, so no line has to be updated in
// place. The pose calculation must have run first, or the needs shown are old ones.
void EcranFormulaireTravail::_actualiserResume()
{
    // takeAt hands the item over to the caller, so it is deleted here; deleting the item does not
    // delete its widget, which is handled separately.
    while (QLayoutItem *item = _lignesResume->takeAt(0)) {
        if (QWidget *vue = item->widget()) {
            // deleteLater destroys the widget only once control is back in the event loop. Hiding
            // it now keeps the old lines from showing over the new ones.
            vue->hide();
            vue->deleteLater();
        }
        delete item;
    }
    // Dereferenced without a test: the reference data must be loaded before this method is called.
    const References &references = *_etat._references;
    const Resume r = _etat._resumer(references);
    QList<QWidget *> vues;
    vues.append(ligne(QStringLiteral("surface"), QStringLiteral("Surface totale"),
                      Format::nombre(r.surface) + QStringLiteral(" m²")));
    if (_etat._parPointDeVente())
        vues.append(ligne(QStringLiteral("points"), QStringLiteral("Points de vente"),
                          QString::number(_etat._points.size())));
    // With no known minutes there is no line at all, rather than a duration of zero; the note on
    // speeds below then explains why.
    if (r.minutes > 0) {
        QString libelle = QStringLiteral("Impression estimée");
        if (!r.vitessesARegler.isEmpty())
            libelle += QStringLiteral(" (incomplète)");
        QString valeur = Format::minutes(r.minutes);
        // The size also counts machines without a speed. With A at 30 min and B unset, the detail
        // still appears and names A alone, which shows whose time the total covers.
        if (r.temps.size() >= 2) {
            QStringList parts;
            for (const TempsMachine &t : r.temps) {
                if (t.minutes)
                    parts.append(t.machine.nom_court + u' ' + Format::minutes(*t.minutes));
            }
            valeur += QStringLiteral(" (") + parts.join(QStringLiteral(" · ")) + u')';
        }
        vues.append(ligne(QStringLiteral("impression"), libelle, valeur));
    }
    if (!r.vitessesARegler.isEmpty())
        vues.append(note(QStringLiteral("vitesses"), QStringLiteral("Vitesse d’impression à régler : ")
                                                         + r.vitessesARegler.join(QStringLiteral(", "))
                                                         + QStringLiteral(" (état de la machine).")));
    if (r.aDetailler > 0)
        vues.append(note(QStringLiteral("aDetailler"),
                         Format::pluriel(r.aDetailler, QStringLiteral("élément"), QStringLiteral("éléments"))
                             + QStringLiteral(" sans dimensions : à détailler au brief.")));
    // Without the right to see costs the estimate is not even computed. The material needs further
    // down stay visible to everyone.
    if (_etat._couts()) {
        const Estimation e = _etat._estimer(references);
        // A zero cost can still be shown here, marked « incomplet », when there is something to
        // price but its costs are missing.
        if (!e.rienAChiffrer) {
            vues.append(ligne(QStringLiteral("prixDeRevient"),
                              QStringLiteral("Prix de revient estimé")
                                  + (e.manquants.isEmpty() ? QString() : QStringLiteral(" (incomplet)")),
                              Format::montant(e.prixDeRevient)));
            // _estimer sets this price only when it has a coefficient, so the coefficient written
            // in the label is present here.
            if (e.prixConseille)
                vues.append(ligne(QStringLiteral("prixConseille"),
                                  QStringLiteral("Prix conseillé (× ") + Format::nombre(e.coefficient)
                                      + u')',
                                  Format::montant(e.prixConseille)));
            if (!e.manquants.isEmpty())
                vues.append(note(QStringLiteral("manquants"), QStringLiteral("À renseigner : ")
                                                                  + e.manquants.join(QStringLiteral(", ")) + u'.'));
        }
    }
    // Rolls come before plates, each in the order the elements first used them.
    for (const Besoin &b : r.rouleaux)
        vues.append(besoin(b.article, b.quantite));
    for (const Besoin &b : r.plaques)
        vues.append(besoin(b.article, b.quantite));
    // Shown only while the form has no job behind it; once one is loaded or created, the note goes
    // away.
    if (_etat._creation())
        vues.append(note(QStringLiteral("noteCreation"),
                         QStringLiteral("À l’enregistrement, le travail passe en « demande ». Quand le devis est "
                                        "envoyé, il passe à l’étape 2.")));
    // Montrées tout de suite : sans quoi elles n'apparaissent qu'au prochain tour de boucle.
    for (QWidget *v : vues) {
        // Adding comes before showing: the layout gives the widget its parent, and a widget shown
        // without a parent would open as a window of its own.
        _lignesResume->addWidget(v);
        v->show();
    }
}
