// The code editor: CodeMirror with the program text's highlighting, completion
// of operation names from the catalog the worker reads out of the C++
// operation table, and the compiler's error marked where it points.
import {autocompletion, snippetCompletion} from '@codemirror/autocomplete';
import {defaultKeymap, history, historyKeymap} from '@codemirror/commands';
import {StreamLanguage, defaultHighlightStyle, syntaxHighlighting} from '@codemirror/language';
import {lintGutter, setDiagnostics} from '@codemirror/lint';
import {EditorState} from '@codemirror/state';
import {EditorView, keymap, lineNumbers, highlightActiveLine} from '@codemirror/view';
import {tags} from '@lezer/highlight';

// Operation names the highlighter knows, filled once the catalog arrives.
const known = new Set();

const programText = StreamLanguage.define({
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.match('#')) {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.sol() && stream.match(/^stack\b/)) return 'keyword';
    if (stream.match(/^(true|false)\b/)) return 'bool';
    if (stream.match(/^-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?/) || stream.match(/^-?(inf|nan)\b/i))
      return 'number';
    const word = stream.match(/^[A-Za-z_]\w*/);
    if (word) return known.has(word[0]) ? 'operation' : 'invalid';
    stream.next();
    return 'punctuation';
  },
  tokenTable: {operation: tags.function(tags.variableName)},
  languageData: {commentTokens: {line: '#'}},
});

function rangeText(arg) {
  if (arg.kind === 'bool') return 'true or false';
  if (arg.nonZero) return 'not 0';
  if (arg.min === undefined && arg.max === undefined) return `any ${arg.kind}`;
  if (arg.max === undefined) return `${arg.min} or more`;
  if (arg.min === undefined) return `at most ${arg.max}`;
  if (arg.min === arg.max) return `always ${arg.min}`;
  return `${arg.min} to ${arg.max}`;
}

function infoOf(op) {
  const box = document.createElement('div');
  const about = document.createElement('p');
  about.textContent = op.about;
  about.style.margin = '0 0 4px';
  box.append(about);
  for (const arg of op.args) {
    const line = document.createElement('div');
    line.textContent = `${arg.name}: ${arg.kind}, ${rangeText(arg)}`;
    box.append(line);
  }
  return box;
}

// Call before createEditor: the highlighter reads the names once per line.
export function catalogOptions(catalog) {
  return catalog.map(op => {
    known.add(op.name);
    const args = op.args.map(a => `\${${a.name}}`).join(',');
    return snippetCompletion(`${op.name}(${args});`, {
      label: op.name, type: 'function',
      detail: `(${op.args.map(a => a.name).join(', ')})`, info: () => infoOf(op)});
  });
}

export function createEditor(parent, text, options, onChange) {
  // Names are offered where an operation starts: at the start of a line.
  const complete = context => {
    const word = context.matchBefore(/\w*/);
    const line = context.state.doc.lineAt(context.pos);
    const before = line.text.slice(0, word.from - line.from);
    if (before.trim() !== '' || (word.from === word.to && !context.explicit)) return null;
    return {from: word.from, options, validFor: /^\w*$/};
  };
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(), highlightActiveLine(), history(), lintGutter(), programText,
        syntaxHighlighting(defaultHighlightStyle), autocompletion({override: [complete]}),
        keymap.of([...defaultKeymap, ...historyKeymap]), EditorView.theme({}, {dark: true}),
        EditorView.updateListener.of(update => { if (update.docChanged) onChange(); }),
      ],
    }),
  });
  return {
    view,
    text: () => view.state.doc.toString(),
    setText(t) { view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: t}}); },
    // The compiler's column counts bytes; the program text is ASCII but for comments.
    mark(line, column, message) {
      const doc = view.state.doc;
      if (line < 1 || line > doc.lines) {
        view.dispatch(setDiagnostics(view.state, []));
        return;
      }
      const l = doc.line(line);
      const from = Math.min(l.from + Math.max(column - 1, 0), l.to);
      const rest = l.text.slice(from - l.from);
      const token = rest.match(/^[^,;()\s#]*/)[0].length;
      const to = Math.min(from + Math.max(token, 1), l.to);
      view.dispatch(setDiagnostics(view.state, [{from, to: Math.max(to, from), severity: 'error', message}]));
    },
    clearMark() { view.dispatch(setDiagnostics(view.state, [])); },
  };
}
