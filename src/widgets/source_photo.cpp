/*
 * Finishes immediately with the gallery as photo source, ignoring the given widget.
 */
#include "widgets/source_photo.h"

QCoro::Task<std::optional<SourcePhoto>> choisirSourcePhoto([[maybe_unused]] QWidget *contexte)
{
    co_return SourcePhoto::galerie;
}
