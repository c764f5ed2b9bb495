proc main {} {
    file mkdir files
    set got 0
    set listed 0
    for {set round 0} {$round < 100} {incr round} {
        for {set i 0} {$i < 200} {incr i} {
            set f [open files/f$i.txt w]
            puts -nonewline $f [string repeat "row $i; " 8]
            close $f
        }
        for {set i 0} {$i < 200} {incr i} {
            set f [open files/f$i.txt r]
            incr got [string length [read $f]]
            close $f
        }
        incr listed [llength [glob -directory files *]]
        for {set i 0} {$i < 200} {incr i} {
            file delete files/f$i.txt
        }
    }
    file delete files
    puts $got
    puts $listed
    puts [file exists files]
}
main
