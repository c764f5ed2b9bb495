set l {}
set i 0
while {$i < 300000} {
    lappend l $i
    incr i
}
set total 0
foreach element $l {
    incr total $element
}
puts $total
