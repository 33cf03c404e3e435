// Brings the selected row or card into view once the page has laid out the change.
function deckScrollToSelection() {
  requestAnimationFrame(() => {
    for (const el of document.querySelectorAll('.row-on, .card-on')) el.scrollIntoView({block: 'nearest'});
  });
}
