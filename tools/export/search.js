// The search over every page of an issue: the pages whose text holds all the words asked for,
// each with the line it is found on. The HTML edition's index (search-index.js sets
// SEARCH_PAGES) and the magazine's web page (which takes the pages from the program) both use
// KorvaneSearch.find; the edition's search box is below.
var KorvaneSearch = (function () {
  "use strict";
  function words(text) {
    return text.toUpperCase().split(/\s+/).filter(function (w) { return w.length > 0; });
  }

  function lineOf(text, word) {
    var at = text.indexOf(word);
    var start = text.lastIndexOf("\n", at) + 1;
    var end = text.indexOf("\n", at);
    return text.slice(start, end < 0 ? text.length : end).trim();
  }

  // {asked: the words, found: [{page, line}]} for the pages ({text, ...}) and the words.
  function find(pages, text) {
    var asked = words(text);
    var found = asked.length === 0 ? [] : pages.filter(function (page) {
      return asked.every(function (w) { return page.text.indexOf(w) >= 0; });
    });
    return {
      asked: asked,
      found: found.map(function (page) { return {page: page, line: lineOf(page.text, asked[0])}; }),
    };
  }

  // What the status says of a search.
  function summary(result, limit) {
    var n = result.found.length;
    if (n === 0) return "No page holds " + result.asked.join(" ") + ".";
    return n + (n === 1 ? " page" : " pages") + " found" +
      (n > limit ? ", the first " + limit + " shown." : ".");
  }

  return {find: find, summary: summary};
})();

if (typeof SEARCH_PAGES !== "undefined") {
  (function () {
    "use strict";
    var form = document.getElementById("search");
    var box = document.getElementById("search-words");
    var list = document.getElementById("search-results");
    var status = document.getElementById("search-status");
    var LIMIT = 50;

    function search() {
      while (list.firstChild) list.removeChild(list.firstChild);
      var result = KorvaneSearch.find(SEARCH_PAGES, box.value);
      if (result.asked.length === 0) {
        status.textContent = "";
        return;
      }
      result.found.slice(0, LIMIT).forEach(function (hit) {
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.href = hit.page.href;
        link.textContent = hit.page.title + ", page " + hit.page.page;
        item.appendChild(link);
        item.appendChild(document.createTextNode(": " + hit.line));
        list.appendChild(item);
      });
      status.textContent = KorvaneSearch.summary(result, LIMIT);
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
}
