// Looking things up in a built view tree, before it is mounted.
#pragma once

#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_compositor/view.hpp>

#include <functional>
#include <string>
#include <vector>

namespace arbol {

using V = quorvel_compositor::View<brimtal_vozudaz_quorvel::Msg>;

// The tree with every memo's part built into its placeholder, as the compositor lays it out:
// the view of a frame holds only the placeholders.
inline V sin_memos(V v) {
  for (V& h : v.children()) h = sin_memos(std::move(h));
  if (v.rare() && v.rare()->memo && v.rare()->memo->builder) {
    V hecho = sin_memos((*v.rare()->memo->builder)());
    v.children().push_back(std::move(hecho));
  }
  return v;
}

// The tree with every layout builder's part built, for a box of the given size, into the node
// that carries it, as the compositor builds it once that node is laid out.
inline V con_construidos(V v, quorvel_compositor::Constraints caja = {300, 2000}) {
  for (V& h : v.children()) h = con_construidos(std::move(h), caja);
  if (v.rare() && v.rare()->layout_builder) {
    V hecho = con_construidos((*v.rare()->layout_builder)(caja), caja);
    v.children().clear();
    v.children().push_back(std::move(hecho));
  }
  return v;
}

inline void recorrer(const V& v, const std::function<void(const V&)>& f) {
  f(v);
  for (const V& h : v.children()) recorrer(h, f);
}

// Every node whose own text equals `texto`.
inline std::vector<const V*> con_texto(const V& raiz, std::string_view texto) {
  std::vector<const V*> out;
  recorrer(raiz, [&](const V& v) {
    if (v.text() && v.text()->text == texto) out.push_back(&v);
  });
  return out;
}

// Every text in the tree, in pre-order.
inline std::vector<std::string> textos(const V& raiz) {
  std::vector<std::string> out;
  recorrer(raiz, [&](const V& v) {
    if (v.text()) out.push_back(v.text()->text);
  });
  return out;
}

inline bool contiene(const V& raiz, std::string_view texto) { return !con_texto(raiz, texto).empty(); }

inline std::vector<const V*> con_rol(const V& raiz, quorvel_compositor::Role rol) {
  std::vector<const V*> out;
  recorrer(raiz, [&](const V& v) {
    if (v.semantics() && v.semantics()->role == rol) out.push_back(&v);
  });
  return out;
}

// The innermost node with a click message whose subtree holds a node with `texto` (views
// keep no parent links, so this stands in for "the clickable thing around the text").
inline const V* clicable_con(const V& raiz, std::string_view texto) {
  for (const V& h : raiz.children()) {
    if (const V* d = clicable_con(h, texto)) return d;
  }
  if (raiz.on_click() && contiene(raiz, texto)) return &raiz;
  return nullptr;
}

}  // namespace arbol
