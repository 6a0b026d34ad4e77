// Façade : articles et mouvements de stock, types de matière, fournisseurs et pièces.

#include "api/orvane.h"

using namespace modeles;
// ::Parametres est la requête ou les champs du client, à ne pas confondre avec modeles::Parametres.

// ---- Articles et mouvements ----

QCoro::Task<QList<ArticleStock>> Orvane::articles()
{
    // _resultats() takes the rows out of the reply before liste() converts them. One request is
    // made and its "next" is not looked at, so the caller gets just the rows of that reply.
    co_return liste<ArticleStock>(_resultats(co_await _client.get(QStringLiteral("stock/articles/"))));
}

QCoro::Task<ArticleStock> Orvane::modifierArticle(qint64 id, QJsonObject champs)
{
    // The caller chooses which keys to change; this method neither adds nor checks fields.
    co_return _enregistrement<ArticleStock>(
        co_await _client.patch(_chemin(QStringLiteral("stock/articles/"), id), _corps(champs)));
}

QCoro::Task<ArticleStock> Orvane::receptionner(qint64 id, QString document, std::optional<qint64> fournisseur,
                                               std::optional<double> montant, std::optional<qint64> nombreRouleaux,
                                               QString note, std::optional<double> quantite)
{
    // document and note are always in the body, even when empty after trimming. The four values
    // below are added only when the caller supplies them.
    Corps corps{
        {QStringLiteral("document"), document.trimmed()},
        {QStringLiteral("note"), note.trimmed()},
    };
    // These tests ask whether the optional holds a value, not whether it is nonzero: a quantity of
    // 0 is sent, an absent one leaves no key.
    if (nombreRouleaux)
        corps.inserer(QStringLiteral("nombre_rouleaux"), *nombreRouleaux);
    if (quantite)
        corps.inserer(QStringLiteral("quantite"), _quantite(*quantite));
    if (montant)
        corps.inserer(QStringLiteral("montant_ht"), _montant(*montant));
    if (fournisseur)
        corps.inserer(QStringLiteral("fournisseur"), *fournisseur);
    co_return _enregistrement<ArticleStock>(co_await _client.post(
        _chemin(QStringLiteral("stock/articles/"), id, QStringLiteral("/reception/")), corps));
}

// stockCompte is the counted level itself. No difference is worked out here: if 37 units are
// counted where 40 were expected, pass 37, not -3.
QCoro::Task<ArticleStock> Orvane::inventorier(qint64 id, double stockCompte, QString note)
{
    const Corps corps{
        {QStringLiteral("stock_compte"), _quantite(stockCompte)},
        {QStringLiteral("note"), note.trimmed()},
    };
    co_return _enregistrement<ArticleStock>(co_await _client.post(
        _chemin(QStringLiteral("stock/articles/"), id, QStringLiteral("/inventaire/")), corps));
}

// The quantity is passed on as given; neither its sign nor the remaining stock is checked in this
// method.
QCoro::Task<ArticleStock> Orvane::declarerPerte(qint64 id, QString note, double quantite)
{
    const Corps corps{
        {QStringLiteral("quantite"), _quantite(quantite)},
        {QStringLiteral("note"), note.trimmed()},
    };
    co_return _enregistrement<ArticleStock>(co_await _client.post(
        _chemin(QStringLiteral("stock/articles/"), id, QStringLiteral("/perte/")), corps));
}

// The body has the same shape as in declarerPerte(); only the end of the address tells the two
// operations apart, so take care when copying one from the other.
QCoro::Task<ArticleStock> Orvane::mettreEnMachine(qint64 id, QString note, double quantite)
{
    const Corps corps{
        {QStringLiteral("quantite"), _quantite(quantite)},
        {QStringLiteral("note"), note.trimmed()},
    };
    co_return _enregistrement<ArticleStock>(co_await _client.post(
        _chemin(QStringLiteral("stock/articles/"), id, QStringLiteral("/mise-en-machine/")), corps));
}

QCoro::Task<PageMouvements> Orvane::mouvements(std::optional<qint64> article, qint64 page,
                                               std::optional<QString> type)
{
    ::Parametres requete;
    if (article)
        requete.append({QStringLiteral("article"), QString::number(*article)});
    if (type)
        requete.append({QStringLiteral("type"), *type});
    // The page size is fixed, so a page number means the same slice from one call to the next.
    // Changing it shifts what each page number covers for callers that load further pages.
    requete.append({QStringLiteral("page"), QString::number(page)});
    requete.append({QStringLiteral("taille"), QStringLiteral("50")});
    // The whole reply is kept because it is read twice: once for the rows, once for the "next"
    // marker.
    const QJsonValue reponse = co_await _client.get(QStringLiteral("stock/mouvements/"), requete);

    PageMouvements resultat;
    resultat.mouvements = liste<MouvementStock>(_resultats(reponse));
    // Une liste nue n'a jamais de page suivante.
    const QJsonValue suivante = reponse.toObject().value(QLatin1String("next"));
    // Only the presence of "next" counts, not its content: a link gives true, null or a missing
    // key gives false. The caller reaches the following page by asking again with a higher page
    // number.
    resultat.suivante = reponse.isObject() && !suivante.isUndefined() && !suivante.isNull();
    co_return resultat;
}

// ---- Types de matière ----

QCoro::Task<QList<TypeMatiere>> Orvane::typesMatiere()
{
    co_return liste<TypeMatiere>(co_await _client.get(QStringLiteral("stock/types/")));
}

// The optional id is handed to _enregistrer() unopened, so one method serves both with and without
// an existing record. enregistrerFournisseur() works the same way.
QCoro::Task<TypeMatiere> Orvane::enregistrerType(std::optional<qint64> id, QJsonObject champs)
{
    co_return _enregistrement<TypeMatiere>(
        co_await _enregistrer(QStringLiteral("stock/types/"), id, _corps(champs)));
}

QCoro::Task<QJsonValue> Orvane::supprimerType(qint64 id)
{
    // The raw reply goes back to the caller; no TypeMatiere is built from it.
    co_return co_await _client.delete_(_chemin(QStringLiteral("stock/types/"), id));
}

// ---- Fournisseurs ----

QCoro::Task<QList<Fournisseur>> Orvane::fournisseurs()
{
    co_return liste<Fournisseur>(co_await _client.get(QStringLiteral("stock/fournisseurs/")));
}

QCoro::Task<Fournisseur> Orvane::enregistrerFournisseur(std::optional<qint64> id, QJsonObject champs)
{
    co_return _enregistrement<Fournisseur>(
        co_await _enregistrer(QStringLiteral("stock/fournisseurs/"), id, _corps(champs)));
}

// ---- Pièces fournisseurs ----

QCoro::Task<QList<PieceFournisseur>> Orvane::pieces()
{
    co_return liste<PieceFournisseur>(_resultats(co_await _client.get(QStringLiteral("stock/pieces/"))));
}

QCoro::Task<PieceFournisseur> Orvane::piece(qint64 id)
{
    co_return _enregistrement<PieceFournisseur>(co_await _client.get(_chemin(QStringLiteral("stock/pieces/"), id)));
}

// envoyerFichier() takes the name first and the bytes second, the reverse of this signature. Both
// are moved, so they must not be used after the call.
QCoro::Task<PieceFournisseur> Orvane::deposerPiece(QByteArray octets, QString nomFichier)
{
    co_return _enregistrement<PieceFournisseur>(
        co_await _client.envoyerFichier(QStringLiteral("stock/pieces/"), std::move(nomFichier), std::move(octets)));
}

QCoro::Task<PieceFournisseur> Orvane::relirePiece(qint64 id)
{
    // La relecture du document par le serveur est longue : requête au délai long.
    co_return _enregistrement<PieceFournisseur>(
        co_await _client.postLong(_chemin(QStringLiteral("stock/pieces/"), id, QStringLiteral("/relire/"))));
}

// The id is that of the piece, not of an article as in receptionner(); what is received is
// described by lignes in the body.
QCoro::Task<PieceFournisseur> Orvane::receptionnerPiece(qint64 id, QJsonObject lignes)
{
    co_return _enregistrement<PieceFournisseur>(co_await _client.post(
        _chemin(QStringLiteral("stock/pieces/"), id, QStringLiteral("/receptionner/")), _corps(lignes)));
}

QCoro::Task<QJsonValue> Orvane::supprimerPiece(qint64 id)
{
    // As in supprimerType(), the reply is returned as it came.
    co_return co_await _client.delete_(_chemin(QStringLiteral("stock/pieces/"), id));
}
