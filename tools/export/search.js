// The edition's search: every page of every article whose text holds all the words asked for,
// listed with the line it is found on, each a link to the page. The index is search-index.js.
(function () {
  "use strict";
  var form = document.getElementById("search");
  var box = document.getElementById("search-words");
  var list = document.getElementById("search-results");
  var status = document.getElementById("search-status");
  var LIMIT = 50;

  function words(text) {
    return text.toUpperCase().split(/\s+/).filter(function (w) { return w.length > 0; });
  }

  function lineOf(text, word) {
    var at = text.indexOf(word);
    var start = text.lastIndexOf("\n", at) + 1;
    var end = text.indexOf("\n", at);
    return text.slice(start, end < 0 ? text.length : end).trim();
  }

  function search() {
    var asked = words(box.value);
    while (list.firstChild) list.removeChild(list.firstChild);
    if (asked.length === 0) {
      status.textContent = "";
      return;
    }
    var found = SEARCH_PAGES.filter(function (page) {
      return asked.every(function (w) { return page.text.indexOf(w) >= 0; });
    });
    found.slice(0, LIMIT).forEach(function (page) {
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.href = page.href;
      link.textContent = page.title + ", page " + page.page;
      item.appendChild(link);
      item.appendChild(document.createTextNode(": " + lineOf(page.text, asked[0])));
      list.appendChild(item);
    });
    status.textContent = found.length === 0 ? "No page holds " + asked.join(" ") + "."
      : found.length + (found.length === 1 ? " page" : " pages") + " found" +
        (found.length > LIMIT ? ", the first " + LIMIT + " shown." : ".");
  }

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    search();
  });
  box.addEventListener("input", search);
  var asked = new URLSearchParams(window.location.search).get("q");
  if (asked) {
    box.value = asked;
    search();
  }
})();
