// The output of a BRIX program as a terminal shows it: line feeds, carriage
// returns (the next text overwrites the line), backspace, tabs, the bell, and
// the escape sequences brix's builtins write: the colours of __RED, __GREEN,
// __YELLOW, __BLUE and __RESET, and setcurspos's cursor position. Text the
// user typed is shown too, in its own colour, though it is no part of the
// program's output.
'use strict';

class BrixTerminal {
    constructor(element) {
        this.element = element;
        this.decoder = new TextDecoder('utf-8');
        this.clear();
    }

    clear() {
        // Each row is an array of cells {text, style}; the cursor is a row
        // and a column of the grid.
        this.rows = [[]];
        this.row = 0;
        this.column = 0;
        this.style = '';
        this.pending = '';
        this.scheduled = false;
        this.render();
    }

    // Bytes the program wrote.
    write(bytes) {
        this.writeText(this.decoder.decode(bytes, {stream: true}));
    }

    // Text typed by the user, shown where the cursor is.
    echo(text, style = 'typed') {
        const saved = this.style;
        this.style = style;
        this.writeText(text);
        this.style = saved;
    }

    writeText(text) {
        text = this.pending + text;
        this.pending = '';
        for (let i = 0; i < text.length; i++) {
            const character = text[i];
            if (character === '\x1b') {
                const rest = text.slice(i);
                const match = /^\x1b\[([0-9;]*)([A-Za-z])/.exec(rest);
                if (!match) {
                    // An escape sequence cut between two writes waits for the rest.
                    if (/^\x1b(\[[0-9;]*)?$/.test(rest)) {
                        this.pending = rest;
                        break;
                    }
                    continue;
                }
                this.control(match[1], match[2]);
                i += match[0].length - 1;
            } else if (character === '\n') {
                this.moveTo(this.row + 1, 0);
            } else if (character === '\r') {
                this.column = 0;
            } else if (character === '\b') {
                this.column = Math.max(0, this.column - 1);
            } else if (character === '\t') {
                this.put(' '.repeat(8 - (this.column % 8)));
            } else if (character === '\x07') {
                this.element.classList.add('bell');
                setTimeout(() => this.element.classList.remove('bell'), 150);
            } else if (character < ' ' && character !== '\x00') {
                continue;
            } else {
                this.put(character);
            }
        }
        this.scheduleRender();
    }

    control(parameters, command) {
        const numbers = parameters.split(';').map((n) => (n === '' ? 0 : Number(n)));
        if (command === 'm') {
            for (const code of numbers) {
                if (code === 0)
                    this.style = '';
                else if (code >= 30 && code <= 37)
                    this.style = 'fg' + (code - 30);
            }
        } else if (command === 'H' || command === 'f') {
            this.moveTo(Math.max(1, numbers[0] || 1) - 1, Math.max(1, numbers[1] || 1) - 1);
        } else if (command === 'J' && numbers[0] === 2) {
            this.rows = [[]];
            this.moveTo(0, 0);
        } else if (command === 'K') {
            this.rows[this.row].length = Math.min(this.rows[this.row].length, this.column);
        }
    }

    moveTo(row, column) {
        while (this.rows.length <= row)
            this.rows.push([]);
        this.row = row;
        this.column = column;
    }

    put(text) {
        const line = this.rows[this.row];
        for (const character of text) {
            while (line.length < this.column)
                line.push({text: ' ', style: ''});
            line[this.column++] = {text: character, style: this.style};
        }
    }

    scheduleRender() {
        if (this.scheduled)
            return;
        this.scheduled = true;
        requestAnimationFrame(() => {
            this.scheduled = false;
            this.render();
        });
    }

    // The screen as plain text, for tests and copying.
    text() {
        return this.rows.map((line) => line.map((cell) => cell.text).join('')).join('\n');
    }

    render() {
        const fragment = document.createDocumentFragment();
        this.rows.forEach((line, index) => {
            let run = '';
            let runStyle = null;
            const flush = () => {
                if (!run)
                    return;
                const span = document.createElement('span');
                if (runStyle)
                    span.className = runStyle;
                span.textContent = run;
                fragment.appendChild(span);
                run = '';
            };
            for (const cell of line) {
                if (cell.style !== runStyle) {
                    flush();
                    runStyle = cell.style;
                }
                run += cell.text;
            }
            flush();
            if (index === this.row) {
                const cursor = document.createElement('span');
                cursor.className = 'cursor';
                fragment.appendChild(cursor);
            }
            if (index < this.rows.length - 1)
                fragment.appendChild(document.createTextNode('\n'));
        });
        this.element.replaceChildren(fragment);
        this.element.scrollTop = this.element.scrollHeight;
    }
}
