// Le formulaire d'un travail : l'envoi au serveur, une requête après l'autre. Une panne arrête
// la suite là où elle est ; ce qui est fait reste noté dans l'état, pour qu'un nouvel envoi du
// même formulaire ne crée rien deux fois ni ne refasse une suppression.

#include "ecrans/formulaire_travail.h"

#include "api/client.h"
#include "api/orvane.h"
#include "navigation.h"
#include "outils/format.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QLabel>
#include <QPushButton>

using formulaire::BrouillonPtr;
using formulaire::BrouillonPdvPtr;
using modeles::Travail;

namespace {

// The default ending gives a single resource, so id 12 after "elements/" becomes "elements/12/".
// Passing "/elements/" as fin gives the nested collection instead, such as "travaux/7/elements/".
QString chemin(const QString &debut, qint64 id, const QString &fin = QStringLiteral("/"))
{
    return debut + QString::number(id) + fin;
}

// Les clés de `apres` dont la valeur n'est plus celle de `avant`.
Corps changees(const Corps &avant, const Corps &apres)
{
    // A key found only in avant is not reported, so an empty result means that nothing in apres
    // needs sending.
    Corps c;
    for (const QString &cle : apres.cles()) {
        if (!avant.contient(cle) || avant.valeur(cle) != apres.valeur(cle))
            c.inserer(cle, apres.valeur(cle));
    }
    return c;
}

} // namespace

QCoro::Task<> EcranFormulaireTravail::enregistrer(bool devisEnvoye, bool sansDevis)
{
    if (_etat._enregistrement)
        co_return;
    // Checked before the saving flag is raised, so this early return has nothing to undo.
    if (const std::optional<QString> message = _etat._verifier()) {
        afficherMessage(this, *message, true);
        co_return;
    }
    // The screen can be destroyed while a request is pending. The QPointer then turns null, which
    // is why it is tested after each co_await before members are touched again.
    QPointer<EcranFormulaireTravail> moi(this);
    _definirEnregistrement(true);
    try {
        if (_etat._creation())
            co_await _creer(devisEnvoye, sansDevis);
        else
            co_await _modifier();
    } catch (...) {
        // Failures from _creer and _modifier that they don't handle themselves end here and go no
        // further. The flag is then lowered below, so the form can be submitted again.
        if (moi)
            afficherErreur(this, std::current_exception());
    }
    if (moi)
        _definirEnregistrement(false);
}

QCoro::Task<> EcranFormulaireTravail::_creer(bool devisEnvoye, bool sansDevis)
{
    QPointer<EcranFormulaireTravail> moi(this);
    Orvane *orvane = _services.orvane;
    const Corps corps = _etat._corpsCreation(sansDevis);
    Travail cree = co_await orvane->creerTravail(corps);
    if (!moi)
        co_return;
    // A failed voice upload must not throw. At this point _etat still describes a creation, so a
    // second submission would create the job again. The failure becomes a warning shown at the
    // end.
    QString avertissement;
    try {
        co_await _enregistrerVocal(cree.id);
    } catch (...) {
        avertissement = QStringLiteral("Travail enregistré, mais le message vocal n’a pas été envoyé : ")
            + messageErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (devisEnvoye) {
        try {
            cree = co_await orvane->transition(cree.id, QStringLiteral("envoyer_devis"));
        } catch (...) {
            // Le travail existe : le formulaire le modifie désormais, et le devis reste à marquer.
            if (moi) {
                // The transition threw before its result was assigned, so cree still holds the job
                // as creerTravail returned it.
                _etat.basculerSur(cree);
                // _modifier reads this flag and retries the transition once the other changes have
                // gone through.
                _etat._devisAEnvoyer = true;
                _barre->titre()->setText(QStringLiteral("modifier le travail"));
                _enregistrer->setText(QStringLiteral("Enregistrer les modifications"));
                if (_etat._references)
                    _construireCorps();
            }
            // Rethrown only after the state has switched, so enregistrer shows the error on a form
            // that already edits the created job.
            throw;
        }
        if (!moi)
            co_return;
    }
    _terminerCreation(cree, avertissement, sansDevis);
}

void EcranFormulaireTravail::_terminerCreation(const Travail &travail, const QString &avertissement, bool sansDevis)
{
    if (!avertissement.isEmpty())
        afficherMessage(this, avertissement, true);
    else if (sansDevis)
        afficherMessage(this, QStringLiteral("Travail ") + travail.reference
                                  + QStringLiteral(" enregistré sans devis : lancement à approuver"));
    else
        afficherMessage(this, QStringLiteral("Travail ") + travail.reference + QStringLiteral(" enregistré"));
    // La fiche du travail prend la place du formulaire : fermer la fiche ramène à l'ouvreur.
    if (Navigateur *navigateur = Navigateur::de(this)) {
        // The id is read before the form is closed, because travail may refer to _etat._o, which
        // the form uses.
        ouvrirTravail(navigateur, _services, travail.id);
        Navigateur::fermer(this);
    }
}

QCoro::Task<> EcranFormulaireTravail::_modifier()
{
    QPointer<EcranFormulaireTravail> moi(this);
    Orvane *orvane = _services.orvane;
    ClientApi *client = _services.client;
    const qint64 id = _etat._o->id;
    // Drafts created by an earlier, interrupted submission still have no element, so they count
    // here too and the final message gives the full total.
    const int ajouts = _etat._ajouts();

    const Corps differences = _etat._differences();
    if (!differences.estVide()) {
        co_await orvane->modifierTravail(id, differences);
        if (!moi)
            co_return;
    }
    // Neither edits nor additions of elements are allowed here: only the fields of points that
    // already exist are patched, and drafts of new points are passed over.
    if (!_etat._elementsModifiables() && !_etat._ajoutsALImpression()) {
        if (_etat._demande() || _etat._brief()) {
            // Iterating over a copy keeps the shared drafts alive and the loop valid if
            // _etat._points changes during a wait.
            const QList<BrouillonPdvPtr> points = _etat._points;
            for (const BrouillonPdvPtr &p : points) {
                if (!p->point)
                    continue;
                const Corps d = p->differences();
                if (d.estVide())
                    continue;
                co_await client->patch(chemin(QStringLiteral("points-de-vente/"), p->point->id), d);
                if (!moi)
                    co_return;
            }
        }
    } else {
        co_await _supprimer(QStringLiteral("elements/"), &_etat._elementsSupprimes);
        if (!moi)
            co_return;
        co_await _enregistrerElements(_etat._elements, std::nullopt);
        if (!moi)
            co_return;
        const QList<BrouillonPdvPtr> points = _etat._points;
        for (const BrouillonPdvPtr &p : points) {
            // A new point has to exist before its elements are saved, since they carry its id.
            // After either branch p->point is set, as the call below requires.
            if (!p->point) {
                const modeles::PointDeVente point = co_await orvane->ajouterPointDeVente(id, p->json());
                if (!moi)
                    co_return;
                // Créé : un nouvel envoi le modifie au lieu de le créer encore.
                p->point = point;
            } else {
                const Corps d = p->differences();
                if (!d.estVide()) {
                    co_await client->patch(chemin(QStringLiteral("points-de-vente/"), p->point->id), d);
                    if (!moi)
                        co_return;
                }
            }
            co_await _enregistrerElements(p->elements, p->point->id);
            if (!moi)
                co_return;
        }
        // Points are deleted last, when the editable elements have already been patched with the
        // point they now sit under.
        co_await _supprimer(QStringLiteral("points-de-vente/"), &_etat._pointsSupprimes);
        if (!moi)
            co_return;
    }
    co_await _enregistrerVocal(id);
    if (!moi)
        co_return;
    if (_etat._devisAEnvoyer) {
        const Travail apres = co_await orvane->transition(id, QStringLiteral("envoyer_devis"));
        if (!moi)
            co_return;
        // Cleared only after the transition succeeds; if it throws, the flag stays up for the next
        // submission.
        _etat._devisAEnvoyer = false;
        _terminerCreation(apres, {}, false);
        co_return;
    }
    if (_etat._creeParCeFormulaire) {
        _terminerCreation(*_etat._o, {}, false);
        co_return;
    }
    if (ajouts < 1)
        afficherMessage(this, QStringLiteral("Modifications enregistrées"));
    else
        afficherMessage(this, Format::pluriel(ajouts, QStringLiteral("élément ajouté"), QStringLiteral("éléments ajoutés"))
                                  + QStringLiteral(" à l’impression : la production est prévenue"));
    Navigateur::fermer(this, true);
}

QCoro::Task<> EcranFormulaireTravail::_supprimer(QString debut, QList<qint64> *ids)
{
    QPointer<EcranFormulaireTravail> moi(this);
    ClientApi *client = _services.client;
    while (!ids->isEmpty()) {
        // The first id is taken each time and leaves the list only once its deletion is settled.
        // With 4 and 9 queued, a failure on 9 leaves just 9 for the next submission.
        const qint64 id = ids->first();
        try {
            co_await client->delete_(chemin(debut, id));
        } catch (const ErreurApi &erreur) {
            // Déjà parti (un envoi précédent l'a supprimé) : c'est fait.
            if (erreur.statut != 404)
                throw;
        }
        // ids points into _etat, so it must not be touched once the screen is gone.
        if (!moi)
            co_return;
        // Faite : un nouvel envoi ne la refait pas.
        ids->removeOne(id);
    }
}

// Both parameters are taken by value, so the coroutine holds its own list of drafts across the
// waits. Each editable draft takes one of three paths: patch the known element, patch one created
// by an earlier submission, or post a new one and record it.
QCoro::Task<> EcranFormulaireTravail::_enregistrerElements(QList<BrouillonPtr> brouillons, std::optional<qint64> point)
{
    QPointer<EcranFormulaireTravail> moi(this);
    ClientApi *client = _services.client;
    const bool couts = _etat._couts();
    const qint64 travail = _etat._o->id;
    for (const BrouillonPtr &b : brouillons) {
        if (!_etat._modifiable(*b))
            continue;
        if (b->element) {
            const Corps d = b->differences(couts, point);
            if (d.estVide())
                continue;
            co_await client->patch(chemin(QStringLiteral("elements/"), b->element->id), d);
            if (!moi)
                co_return;
            continue;
        }
        Corps corps = b->json(couts);
        if (point)
            corps.inserer(QStringLiteral("point_de_vente"), *point);
        const auto cree = _etat._brouillonsCrees.find(b.get());
        // With no id from the server the element cannot be addressed, so it is skipped rather than
        // created twice.
        if (cree != _etat._brouillonsCrees.end()) {
            // Déjà créé : seules les retouches faites depuis partent, sur l'élément créé.
            if (!cree->id)
                continue;
            const Corps d = changees(cree->corps, corps);
            if (d.estVide())
                continue;
            // The id is copied and the entry looked up again afterwards, since the container may
            // change during the wait and invalidate the iterator.
            const qint64 idCree = *cree->id;
            co_await client->patch(chemin(QStringLiteral("elements/"), idCree), d);
            if (!moi)
                co_return;
            const auto encore = _etat._brouillonsCrees.find(b.get());
            // The body just sent becomes the new basis for comparison. If a quantity created as 5
            // is patched to 8 and then put back to 5, comparing with the first body would find no
            // change and leave 8 on the server.
            if (encore != _etat._brouillonsCrees.end())
                encore->corps = corps;
            continue;
        }
        const QJsonValue reponse =
            co_await client->post(chemin(QStringLiteral("travaux/"), travail, QStringLiteral("/elements/")), corps);
        if (!moi)
            co_return;
        const QJsonValue idRendu = reponse.toObject().value(QStringLiteral("id"));
        std::optional<qint64> idCree;
        if (idRendu.isDouble())
            idCree = idRendu.toInteger();
        // Recorded even when idCree is empty, because the entry itself is what prevents a second
        // post.
        _etat._brouillonsCrees.insert(b.get(), {corps, idCree, b});
    }
}

QCoro::Task<> EcranFormulaireTravail::_enregistrerVocal(qint64 travail)
{
    if (!_etat._demande())
        co_return;
    QPointer<EcranFormulaireTravail> moi(this);
    Orvane *orvane = _services.orvane;
    if (_etat._pose && _etat._vocal) {
        // The copy keeps the recording available for the whole upload, whatever happens to
        // _etat._vocal meanwhile.
        const VocalEnregistre vocal = *_etat._vocal;
        co_await orvane->envoyerMessageVocal(travail, vocal.octets, vocal.nomFichier, vocal.duree);
        // Envoyé : un nouvel envoi ne le renvoie pas.
        if (moi)
            _etat._vocal.reset();
    } else if ((_etat._vocalSupprime || !_etat._pose) && _etat._o && _etat._o->instructions_pose_vocal
               && !_etat._vocalSupprimeFait) {
        co_await orvane->supprimerMessageVocal(travail);
        // _etat._o still shows the old voice message after the deletion, so this flag is what
        // stops a second request.
        if (moi)
            _etat._vocalSupprimeFait = true;
    }
}
